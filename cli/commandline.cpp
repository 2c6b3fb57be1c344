#include "commandline.h"

#include "store/settingsstore.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

// The options and their names; which command takes which is in the table below.
const QCommandLineOption HelpOption({"h", "help"}, "Show this help.");
const QCommandLineOption VersionOption("version", "Show the version.");
const QCommandLineOption PortOption("port", "Port to the dialer.", "PORT");
const QCommandLineOption RepeatOption("repeat", "Program one dialer after another.");
const QCommandLineOption LogOption("log", "Append one line per dialer.", "LOG.csv");
const QCommandLineOption AnswerTimeoutOption("answer-timeout", "Give up waiting for the dialer.",
                                             "SECONDS");
const QCommandLineOption ClockOption("clock", "The clock record's time.", "YY/MM/DD,HH:MM");
const QCommandLineOption RegistryOption("registry", "The settings store.", "PATH");
const QCommandLineOption QuietOption({"q", "quiet"}, "Nothing said of a file that is fine.");

struct CommandRule {
    const char* name;
    Command command;
    bool takesFile;
    QStringList options; // by name, beyond --help and --version
};

const CommandRule Commands[] = {
    {"send", Command::Send, true, {"port", "repeat", "log", "answer-timeout", "registry"}},
    {"check", Command::Check, true, {"q", "quiet"}},
    {"describe", Command::Describe, true, {}},
    {"frames", Command::Frames, true, {"clock"}},
    {"ports", Command::Ports, false, {"registry"}},
};
// The window, started with or without a configuration file.
const CommandRule Window{"", Command::Window, true, {"registry"}};

Invocation only(Command command) {
    Invocation invocation;
    invocation.command = command;
    return invocation;
}

Invocation usageError(const QString& error) {
    Invocation invocation = only(Command::UsageError);
    invocation.error = error;
    return invocation;
}

bool isConfigurationFile(const QString& argument) {
    return argument.endsWith(QStringLiteral(".kst"), Qt::CaseInsensitive) ||
           QFileInfo(argument).isFile();
}

std::optional<std::chrono::seconds> parseSeconds(const QString& text) {
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 1) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}

} // namespace

std::optional<LocalTime> parseClockText(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d),(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    auto part = [&](int n) { return match.captured(n).toInt(); };
    const LocalTime time{2000 + part(1), part(2), part(3), part(4), part(5)};
    const bool valid = time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31 &&
                       time.hour <= 23 && time.minute <= 59;
    return valid ? std::optional(time) : std::nullopt;
}

Invocation parseInvocation(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOptions({HelpOption, VersionOption, PortOption, RepeatOption, LogOption,
                       AnswerTimeoutOption, ClockOption, RegistryOption, QuietOption});
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("tarvik-programmer")} + arguments)) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(HelpOption)) {
        return only(Command::Help);
    }
    if (parser.isSet(VersionOption)) {
        return only(Command::Version);
    }

    QStringList positional = parser.positionalArguments();
    const CommandRule* rule = &Window;
    if (!positional.isEmpty()) {
        const auto named =
            std::find_if(std::begin(Commands), std::end(Commands),
                         [&](const CommandRule& c) { return positional[0] == c.name; });
        if (named != std::end(Commands)) {
            rule = &*named;
            positional.removeFirst();
        } else if (!isConfigurationFile(positional[0])) {
            return usageError(QStringLiteral("Unknown command '%1'.").arg(positional[0]));
        }
    }
    const QString what =
        rule == &Window ? QStringLiteral("the window") : QStringLiteral("'%1'").arg(rule->name);
    for (const QString& option : parser.optionNames()) {
        if (!rule->options.contains(option)) {
            return usageError(QStringLiteral("%1 takes no option '%2'.").arg(what, option));
        }
    }
    const qsizetype files = rule->takesFile && rule != &Window ? 1 : 0;
    if (positional.size() < files) {
        return usageError(QStringLiteral("%1 needs a configuration file.").arg(what));
    }
    if (positional.size() > (rule->takesFile ? 1 : 0)) {
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(positional.last()));
    }

    Invocation invocation = only(rule->command);
    invocation.file = positional.value(0);
    invocation.port = parser.value(PortOption);
    invocation.logPath = parser.value(LogOption);
    invocation.registry = parser.value(RegistryOption);
    invocation.repeat = parser.isSet(RepeatOption);
    invocation.quiet = parser.isSet(QuietOption);
    if (parser.isSet(AnswerTimeoutOption)) {
        invocation.answerTimeout = parseSeconds(parser.value(AnswerTimeoutOption));
        if (!invocation.answerTimeout) {
            return usageError(QStringLiteral("--answer-timeout needs a whole number of seconds, "
                                             "at least 1."));
        }
    }
    if (parser.isSet(ClockOption)) {
        invocation.clock = parseClockText(parser.value(ClockOption));
        if (!invocation.clock) {
            return usageError(QStringLiteral("--clock needs a time as YY/MM/DD,HH:MM."));
        }
    }
    return invocation;
}

std::string configurationPath(const Invocation& invocation) {
    return QFile::encodeName(invocation.file).toStdString();
}

std::string settingsStorePath(const Invocation& invocation) {
    return invocation.registry.isEmpty() ? SettingsStore::defaultPath()
                                         : QFile::encodeName(invocation.registry).toStdString();
}

QString usageText() {
    return QStringLiteral(
               "Usage:\n"
               "  tarvik-programmer [FILE.kst]          the window, with the file opened\n"
               "  tarvik-programmer send FILE.kst [--port PORT] [--repeat] [--log LOG.csv]\n"
               "                    [--answer-timeout SECONDS] [--registry PATH]\n"
               "                                        program the dialer with the configuration\n"
               "  tarvik-programmer check FILE.kst [-q] every value the dialer would refuse or\n"
               "                                        misread, one line each; else \"fine\"\n"
               "  tarvik-programmer describe FILE.kst   what the dialer will do, from the image\n"
               "  tarvik-programmer frames FILE.kst [--clock YY/MM/DD,HH:MM]\n"
               "                                        the 239 frames Send writes, in "
               "hexadecimal\n"
               "  tarvik-programmer ports [--registry PATH]\n"
               "                                        the serial ports, as the window lists "
               "them\n"
               "  tarvik-programmer --help | --version\n"
               "\n"
               "Options:\n"
               "  --port PORT               the port to the dialer (default: the remembered one)\n"
               "  --repeat                  program one dialer after another, Enter between them\n"
               "  --log LOG.csv             append one line per dialer: time, file, SHA-256 of "
               "the\n"
               "                            frames without the clock record, result, record, "
               "seconds\n"
               "  --answer-timeout SECONDS  give up when the dialer has not answered by then\n"
               "                            (default: wait until Ctrl+C)\n"
               "  --clock YY/MM/DD,HH:MM    the clock record's time (default: now)\n"
               "  -q, --quiet               check says nothing of a file that is fine\n"
               "  --registry PATH           the settings store with the serial device map and the\n"
               "                            remembered port (default: %1)\n"
               "\n"
               "Exit status: 0 done, 1 file or build error, 2 usage, 3 port cannot be opened,\n"
               "4 the dialer was not completely programmed.\n")
        .arg(QString::fromStdString(SettingsStore::defaultPath()));
}
