#include "cli/benchinput.h"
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
        {"send a.kst --answer-timeout 86400", Command::Send, "a.kst"},
        {"frames a.kst --clock 24/02/29,23:59", Command::Frames, "a.kst"},
        {"check a", Command::Check, "a"},
        {"check -q a.kst", Command::Check, "a.kst"},
        {"describe a.kst", Command::Describe, "a.kst"},
        {"frames a.kst --clock 24/03/03,09:05", Command::Frames, "a.kst"},
        {"ports --registry r.reg", Command::Ports, ""},
        {"send --help", Command::Help, ""},
        {"help", Command::Help, ""},
        {"help send", Command::Help, ""},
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
    EXPECT_EQ(send.ports, QStringList{"/dev/ttyUSB0"});
    EXPECT_FALSE(send.allPorts);
    EXPECT_TRUE(send.repeat);
    EXPECT_EQ(send.logPath, "u.csv");
    EXPECT_EQ(send.answerTimeout, std::chrono::seconds(20));
    EXPECT_EQ(parseInvocation(words("send a.kst --answer-timeout 0")).answerTimeout,
              std::chrono::seconds(0));
    EXPECT_EQ(parseInvocation(words("send a.kst")).answerTimeout, std::nullopt);
    EXPECT_EQ(parseInvocation(words("send a.kst --unit A-0017")).unit, "A-0017");
    EXPECT_TRUE(parseInvocation(words("send a.kst --repeat --port A --ask-unit")).askUnit);
    const Invocation bench = parseInvocation(words("send a.kst --port A --all-ports --port B"));
    EXPECT_EQ(bench.ports, (QStringList{"A", "B"}));
    EXPECT_TRUE(bench.allPorts);
    EXPECT_EQ(parseInvocation(words("send --help")).helpTopic, "send");
    EXPECT_EQ(parseInvocation(words("help frames")).helpTopic, "frames");
    EXPECT_EQ(parseInvocation(words("--help")).helpTopic, "");
    EXPECT_EQ(parseInvocation(words("help help")).helpTopic, "help");
    EXPECT_TRUE(usageText("help").startsWith("Usage: tarvik-programmer help [COMMAND]\n"));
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
        {"sned a.kst", "unknown command 'sned' (did you mean 'send'?)"},
        {"chek a.kst", "unknown command 'chek' (did you mean 'check'?)"},
        {"hepl", "unknown command 'hepl' (did you mean 'help'?)"},
        {"notes.txt", "unknown command 'notes.txt'"},
        {"help sedn", "unknown command 'sedn' (did you mean 'send'?)"},
        {"send", "'send' needs a configuration file"},
        {"send a.kst b.kst", "unexpected argument 'b.kst'"},
        {"ports extra", "unexpected argument 'extra'"},
        {"check a.kst --port x", "'check' takes no option '--port'"},
        {"describe a.kst -q", "'describe' takes no option '-q'"},
        {"send a.kst --clock 24/03/03,09:05", "'send' takes no option '--clock'"},
        {"a.kst --repeat", "the window takes no option '--repeat'"},
        {"send a.kst --bogus", "unknown option '--bogus'"},
        {"send a.kst --prot x", "unknown option '--prot' (did you mean '--port'?)"},
        // Matched against the command's own options only.
        {"ports --lon", "unknown option '--lon' (did you mean '--long'?)"},
        {"check a.kst --lon", "unknown option '--lon'"},
        {"--port x a.kst --imprt l.csv", "unknown option '--imprt'"},
        {"numbers a.kst --imprt l.csv", "unknown option '--imprt' (did you mean '--import'?)"},
        {"numbers a.kst --import l.csv --separator pipe",
         "--separator takes tab, comma or semicolon"},
        {"numbers a.kst --column 2", "--column goes with --import"},
        {"numbers a.kst --allow-empty", "--allow-empty goes with --import"},
        {"check a.kst --region XX", "--region takes a country's two-letter code, such as SK or CZ"},
        {"send a.kst -x", "unknown option '-x'"},
        {"send a.kst --port", "missing value after '--port'"},
        {"send a.kst --port=", "--port needs a port's name"},
        {"send a.kst --port A --port=", "--port needs a port's name"},
        {"ports --all-ports", "'ports' takes no option '--all-ports'"},
        {"send a.kst --answer-timeout -1",
         "--answer-timeout needs a whole number of seconds, 0 to 86400"},
        {"send a.kst --answer-timeout 1.5",
         "--answer-timeout needs a whole number of seconds, 0 to 86400"},
        {"send a.kst --answer-timeout 86401",
         "--answer-timeout needs a whole number of seconds, 0 to 86400"},
        {"send a.kst --answer-timeout 4294968",
         "--answer-timeout needs a whole number of seconds, 0 to 86400"},
        {"send a.kst --unit=", "--unit needs a label or serial"},
        {"send a.kst --unit A1 --repeat",
         "--unit names one dialer; with --repeat or several ports, use --ask-unit"},
        {"send a.kst --unit A1 --port A --port B",
         "--unit names one dialer; with --repeat or several ports, use --ask-unit"},
        {"send a.kst --unit A1 --all-ports",
         "--unit names one dialer; with --repeat or several ports, use --ask-unit"},
        {"send a.kst --unit A1 --ask-unit",
         "--unit names one dialer; with --repeat or several ports, use --ask-unit"},
        {"check a.kst --unit A1", "'check' takes no option '--unit'"},
        {"frames a.kst --clock 24/02/31,09:05",
         "--clock needs a date and time that exist, as YY/MM/DD,HH:MM"},
        {"frames a.kst --clock 23/02/29,09:05",
         "--clock needs a date and time that exist, as YY/MM/DD,HH:MM"},
        {"frames a.kst --clock 24/04/31,09:05",
         "--clock needs a date and time that exist, as YY/MM/DD,HH:MM"},
        {"frames a.kst --clock 24/13/03,09:05",
         "--clock needs a date and time that exist, as YY/MM/DD,HH:MM"},
        {"frames a.kst --clock 24/03/03,24:00",
         "--clock needs a date and time that exist, as YY/MM/DD,HH:MM"},
        {"frames a.kst --clock 24/3/3,9:05",
         "--clock needs a date and time that exist, as YY/MM/DD,HH:MM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Invocation invocation = parseInvocation(words(c.line));
        EXPECT_EQ(invocation.command, Command::UsageError);
        EXPECT_EQ(invocation.error.toStdString(), c.error);
    }
}

TEST(CommandLine, ABenchGivesUpOnASilentDialerUnlessToldToWait) {
    using std::chrono::seconds;
    const struct {
        const char* line;
        bool severalPorts;
        std::optional<seconds> timeout;
    } cases[] = {
        {"send a.kst", false, std::nullopt},
        {"send a.kst --repeat", false, seconds(30)},
        {"send a.kst --port A --port B", true, seconds(30)},
        {"send a.kst --all-ports", true, seconds(30)},
        {"send a.kst --repeat --answer-timeout 5", false, seconds(5)},
        {"send a.kst --answer-timeout 5", false, seconds(5)},
        {"send a.kst --repeat --answer-timeout 0", false, std::nullopt},
        {"send a.kst --all-ports --answer-timeout 0", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(answerTimeoutOf(parseInvocation(words(c.line)), c.severalPorts), c.timeout);
    }
}

TEST(CommandLine, SkipTakesSAndAPortsNumber) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"s 2", 2},
        {"S2", 2},
        {"  s\t12 ", 12},
        {"s", std::nullopt},
        {"", std::nullopt},
        {"s x", std::nullopt},
        {"s 2 3", std::nullopt},
        {"skip 2", std::nullopt},
        {"r", std::nullopt},
    };
    for (const auto& [line, port] : cases) {
        EXPECT_EQ(skippedPort(line), port) << line;
    }
}

TEST(CommandLine, HistoryTakesAnActionWithItsIdsOrTheListsConditions) {
    const Invocation list = parseInvocation(
        words("history --site Tatra --unit gate --since 2024-03-01 --until 2024-03-31 --result "
              "failed --csv --archive postgresql://eva@bench/workshop"));
    EXPECT_EQ(list.command, Command::History) << list.error.toStdString();
    EXPECT_EQ(list.historyAction, HistoryAction::List);
    EXPECT_EQ(list.site, "Tatra");
    EXPECT_EQ(list.unit, "gate");
    EXPECT_EQ(list.since, QDate(2024, 3, 1));
    EXPECT_EQ(list.until, QDate(2024, 3, 31));
    EXPECT_EQ(list.result, "failed");
    EXPECT_TRUE(list.csv);
    EXPECT_EQ(list.archive, "postgresql://eva@bench/workshop");
    const Invocation get = parseInvocation(words("history get 3f2a -o cellar.kst"));
    EXPECT_EQ(get.historyAction, HistoryAction::Get);
    EXPECT_EQ(get.unitIds, QStringList{"3f2a"});
    EXPECT_EQ(get.output, "cellar.kst");
    EXPECT_EQ(parseInvocation(words("history diff a b")).unitIds, (QStringList{"a", "b"}));
    const Invocation sheet = parseInvocation(words("sheet --unit 3f2a -o u.pdf"));
    EXPECT_EQ(sheet.command, Command::Sheet) << sheet.error.toStdString();
    EXPECT_EQ(sheet.unit, "3f2a");

    const struct {
        const char* line;
        const char* error;
    } refused[] = {
        {"history list", "'history' takes show, get, diff or push, not 'list'"},
        {"history show", "'history show' needs one unit's id"},
        {"history diff a", "'history diff' needs two units' ids"},
        {"history push a", "'history push' takes no ids"},
        {"history get a", "'history get' needs -o FILE.kst"},
        {"history show a -o x.kst", "-o goes with 'history get'"},
        {"history show a --site x", "--site goes with the list of 'history'"},
        {"history --since 2024-02-30", "--since needs a day as YYYY-MM-DD"},
        {"history --result stopped", "--result takes programmed, failed or interrupted"},
        {"history --port x", "'history' takes no option '--port'"},
        {"sheet a.kst --unit 3f2a -o u.pdf", "unexpected argument 'a.kst'"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        const Invocation invocation = parseInvocation(words(c.line));
        EXPECT_EQ(invocation.command, Command::UsageError);
        EXPECT_EQ(invocation.error.toStdString(), c.error);
    }
}

} // namespace
