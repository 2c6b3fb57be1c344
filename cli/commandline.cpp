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
const QCommandLineOption OutputOption({"o", "output"}, "The document to write.", "OUT");
const QCommandLineOption NoteOption("note", "A note under the title.", "TEXT");
const QCommandLineOption PageOption("page", "The paper size.", "SIZE");
const QCommandLineOption SheetOption("sheet", "A sheet per programmed dialer.", "DIR");
const QCommandLineOption FilesOption("files", "Compare the values as stored.");
const QCommandLineOption ImportOption("import", "Numbers to put into a list.", "LIST.csv");
const QCommandLineOption ListOption("list", "The list the numbers go into.", "LIST");
const QCommandLineOption SkipBadOption("skip-bad", "Leave out rows that fail.");
const QCommandLineOption QuietOption({"q", "quiet"}, "Nothing said of a file that is fine.");

struct CommandRule {
    const char* name;
    Command command;
    int files; // configuration files it takes
    QStringList options; // by name, beyond --help and --version
};

const CommandRule Commands[] = {
    {"send", Command::Send, 1, {"port", "repeat", "log", "sheet", "answer-timeout", "registry"}},
    {"check", Command::Check, 1, {"q", "quiet"}},
    {"describe", Command::Describe, 1, {}},
    {"frames", Command::Frames, 1, {"clock"}},
    {"ports", Command::Ports, 0, {"registry"}},
    {"sheet", Command::Sheet, 1, {"o", "output", "note", "page"}},
    {"diff", Command::Diff, 2, {"files"}},
    {"numbers", Command::Numbers, 1, {"import", "list", "o", "output", "skip-bad"}},
};
// The window, started with or without a configuration file.
const CommandRule Window{"", Command::Window, 1, {"registry"}};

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
                       AnswerTimeoutOption, ClockOption, RegistryOption, QuietOption,
                       OutputOption, NoteOption, PageOption, SheetOption, FilesOption,
                       ImportOption, ListOption, SkipBadOption});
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
    const qsizetype files = rule == &Window ? 0 : rule->files;
    if (positional.size() < files) {
        return usageError(files == 2 ? QStringLiteral("%1 needs two configuration files.").arg(what)
                                     : QStringLiteral("%1 needs a configuration file.").arg(what));
    }
    if (positional.size() > rule->files) {
        return usageError(QStringLiteral("Unexpected argument '%1'.").arg(positional.last()));
    }

    Invocation invocation = only(rule->command);
    invocation.file = positional.value(0);
    invocation.otherFile = positional.value(1);
    invocation.port = parser.value(PortOption);
    invocation.logPath = parser.value(LogOption);
    invocation.sheetFolder = parser.value(SheetOption);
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
    invocation.output = parser.value(OutputOption);
    invocation.note = parser.value(NoteOption);
    invocation.storedValues = parser.isSet(FilesOption);
    invocation.importPath = parser.value(ImportOption);
    invocation.list = parser.isSet(ListOption) ? parser.value(ListOption)
                                               : QStringLiteral("output1-ring");
    invocation.skipBad = parser.isSet(SkipBadOption);
    if (rule->command == Command::Numbers && invocation.importPath.isEmpty() &&
        (parser.isSet(ListOption) || parser.isSet(OutputOption) || invocation.skipBad)) {
        return usageError(QStringLiteral("--list, -o and --skip-bad go with --import."));
    }
    if (rule->command == Command::Sheet) {
        const QString page = parser.value(PageOption);
        if (page != QLatin1String("a4") && page != QLatin1String("letter") && !page.isEmpty()) {
            return usageError(QStringLiteral("--page takes a4 or letter."));
        }
        invocation.letterPages = page == QLatin1String("letter");
        const bool known = invocation.output == QLatin1String("-") ||
                           invocation.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ||
                           invocation.output.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
        if (!known) {
            return usageError(
                QStringLiteral("'sheet' needs -o OUT.pdf, -o OUT.html or -o - (HTML)."));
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
               "                    [--sheet DIR] [--answer-timeout SECONDS] [--registry PATH]\n"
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
               "  tarvik-programmer sheet FILE.kst -o OUT.pdf|OUT.html|- [--note TEXT]\n"
               "                    [--page a4|letter]\n"
               "                                        the handover sheet: what the dialer holds,\n"
               "                                        with the SHA-256 of the unit log\n"
               "  tarvik-programmer diff A.kst B.kst [--files]\n"
               "                                        what the dialers would get differently\n"
               "  tarvik-programmer numbers FILE.kst [--import LIST.csv [--list NAME]\n"
               "                    [-o OUT.kst] [--skip-bad]]\n"
               "                                        the number lists as CSV, or put into one\n"
               "  tarvik-programmer --help | --version\n"
               "\n"
               "Options:\n"
               "  --port PORT               the port to the dialer (default: the remembered one)\n"
               "  --repeat                  program one dialer after another, Enter between them\n"
               "  --log LOG.csv             append one line per dialer: time, file, SHA-256 of "
               "the\n"
               "                            frames without the clock record, result, record, "
               "seconds\n"
               "  --sheet DIR               write a handover sheet (PDF) into DIR for each dialer\n"
               "                            completely programmed, named after the file and time\n"
               "  --answer-timeout SECONDS  give up when the dialer has not answered by then\n"
               "                            (default: wait until Ctrl+C)\n"
               "  --clock YY/MM/DD,HH:MM    the clock record's time (default: now)\n"
               "  -o, --output OUT          the sheet's file: .pdf or .html by its name, - for\n"
               "                            HTML on standard output\n"
               "  --note TEXT               a line under the sheet's title (site, customer)\n"
               "  --page a4|letter          the PDF's paper size (default: a4)\n"
               "  --files                   diff: compare the values as the files store them\n"
               "  --import LIST.csv         numbers: put the CSV's numbers into a list and save\n"
               "                            the configuration (into FILE.kst, or -o OUT.kst)\n"
               "  --list NAME               numbers: the list to fill (default: output1-ring):\n"
               "                            input1-sms, input1-call, input2-sms, input2-call,\n"
               "                            status, output1-ring, output2-ring\n"
               "  --skip-bad                numbers: leave out rows that fail instead of refusing\n"
               "  -q, --quiet               check says nothing of a file that is fine\n"
               "  --registry PATH           the settings store with the serial device map and the\n"
               "                            remembered port (default: %1)\n"
               "\n"
               "Exit status: 0 done, 1 file or build error, 2 usage, 3 port cannot be opened,\n"
               "4 the dialer was not completely programmed; diff: 0 the same, 1 different,\n"
               "2 usage or file error.\n")
        .arg(QString::fromStdString(SettingsStore::defaultPath()));
}
