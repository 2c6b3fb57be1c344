#include "cli/commandline.h"

#include <gtest/gtest.h>

namespace {

QStringList words(const char* line) {
    return QString::fromLatin1(line).split(' ', Qt::SkipEmptyParts);
}

TEST(CommandLine, CommandsTakeTheirFileAndOptions) {
    struct Case {
        const char* line;
        Command command;
        const char* file;
    };
    const Case cases[] = {
        {"", Command::Window, ""},
        {"home.kst", Command::Window, "home.kst"},
        {"--registry r.reg HOME.KST", Command::Window, "HOME.KST"},
        {"send a.kst", Command::Send, "a.kst"},
        {"send a.kst --port /dev/ttyUSB0 --repeat --log u.csv --answer-timeout 20", Command::Send,
         "a.kst"},
        {"check a", Command::Check, "a"},
        {"check -q a.kst", Command::Check, "a.kst"},
        {"describe a.kst", Command::Describe, "a.kst"},
        {"frames a.kst --clock 24/03/03,09:05", Command::Frames, "a.kst"},
        {"ports --registry r.reg", Command::Ports, ""},
        {"send --help", Command::Help, ""},
        {"--version", Command::Version, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Invocation invocation = parseInvocation(words(c.line));
        EXPECT_EQ(invocation.command, c.command) << invocation.error.toStdString();
        EXPECT_EQ(invocation.file, QString::fromLatin1(c.file));
    }

    const Invocation send = parseInvocation(
        words("send a.kst --port /dev/ttyUSB0 --repeat --log u.csv --answer-timeout 20"));
    EXPECT_EQ(send.port, "/dev/ttyUSB0");
    EXPECT_TRUE(send.repeat);
    EXPECT_EQ(send.logPath, "u.csv");
    EXPECT_EQ(send.answerTimeout, std::chrono::seconds(20));
    EXPECT_TRUE(parseInvocation(words("check a.kst --quiet")).quiet);
    EXPECT_FALSE(parseInvocation(words("check a.kst")).quiet);
    const Invocation frames = parseInvocation(words("frames a.kst --clock 99/12/31,23:59"));
    ASSERT_TRUE(frames.clock.has_value());
    EXPECT_EQ(clockText(*frames.clock), "99/12/31,23:59");
}

TEST(CommandLine, WhatNoCommandTakesIsAUsageError) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"sned a.kst", "Unknown command 'sned'."},
        {"notes.txt", "Unknown command 'notes.txt'."},
        {"send", "'send' needs a configuration file."},
        {"send a.kst b.kst", "Unexpected argument 'b.kst'."},
        {"ports extra", "Unexpected argument 'extra'."},
        {"check a.kst --port x", "'check' takes no option 'port'."},
        {"describe a.kst -q", "'describe' takes no option 'q'."},
        {"send a.kst --clock 24/03/03,09:05", "'send' takes no option 'clock'."},
        {"a.kst --repeat", "the window takes no option 'repeat'."},
        {"send a.kst --bogus", "Unknown option 'bogus'."},
        {"send a.kst --port", "Missing value after '--port'."},
        {"send a.kst --answer-timeout 0",
         "--answer-timeout needs a whole number of seconds, at least 1."},
        {"send a.kst --answer-timeout 1.5",
         "--answer-timeout needs a whole number of seconds, at least 1."},
        {"frames a.kst --clock 24/13/03,09:05", "--clock needs a time as YY/MM/DD,HH:MM."},
        {"frames a.kst --clock 24/03/03,24:00", "--clock needs a time as YY/MM/DD,HH:MM."},
        {"frames a.kst --clock 24/3/3,9:05", "--clock needs a time as YY/MM/DD,HH:MM."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Invocation invocation = parseInvocation(words(c.line));
        EXPECT_EQ(invocation.command, Command::UsageError);
        EXPECT_EQ(invocation.error.toStdString(), c.error);
    }
}

} // namespace
