#include "commandline.h"

#include "store/settingsstore.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

namespace {

const QString Program = QStringLiteral("tarvik-programmer");

// A day: longer waits are a mistake, and timers count milliseconds in 32 bits.
constexpr int MaxAnswerTimeout = 86400;

// An option, its value's name and what --help says of it (lines after the
// first indented under it).
struct OptionRule {
    QCommandLineOption option;
    const char* help;
};

const OptionRule Options[] = {
    {QCommandLineOption(QStringList{"h", "help"}), "this help, or the command's"},
    {QCommandLineOption("version"), "the program's name and version"},
    {QCommandLineOption("port", {}, "PORT"), "the port to the dialer (default: the remembered\n"
                                             "one, or the only one listed); given more than\n"
                                             "once, every dialer named is programmed at the\n"
                                             "same time, each on its port"},
    {QCommandLineOption("all-ports"), "program a dialer on every port listed at the\n"
                                      "same time, the built-in ttyS* ports only when\n"
                                      "named with --port"},
    {QCommandLineOption("repeat"), "program one dialer after another: after each,\n"
                                   "Enter goes on to the next, r tries the same one\n"
                                   "again, q stops; a dialer that fails is reported\n"
                                   "and the batch goes on, a missing port is waited\n"
                                   "for; a tally at the end, and exit status 4 when\n"
                                   "any dialer was not programmed; with several\n"
                                   "ports, a round on all of them each time"},
    {QCommandLineOption("log", {}, "LOG.csv"), "append one line per dialer, each written whole:\n"
                                               "time, file, SHA-256 of the frames without the\n"
                                               "clock record, result (programmed, stopped,\n"
                                               "interrupted, port), record, seconds, port"},
    {QCommandLineOption("answer-timeout", {}, "SECONDS"),
     "give up when the dialer has not answered by then,\n"
     "0 to 86400, 0 waiting until Ctrl+C (default: 30\n"
     "with --repeat or several ports, else 0)"},
    {QCommandLineOption("unit", {}, "LABEL"), "the dialer's label or serial, for the log's unit\n"
                                              "column and the sheet (one dialer only)"},
    {QCommandLineOption("ask-unit"), "ask for each dialer's label or serial before it\n"
                                     "is programmed (a barcode scanner types it and\n"
                                     "Enter); as --unit gives it"},
    {QCommandLineOption("clock", {}, "YY/MM/DD,HH:MM"), "the clock record's time (default: now)"},
    {QCommandLineOption(QStringList{"q", "quiet"}), "check says nothing of a file that is fine"},
    {QCommandLineOption("sheet", {}, "DIR"), "write a handover sheet (PDF) into DIR for each\n"
                                             "dialer completely programmed, named after the\n"
                                             "file and time"},
    {QCommandLineOption(QStringList{"o", "output"}, {}, "OUT"),
     "the sheet's file: .pdf or .html by its name, - for\n"
     "HTML on standard output; numbers: the configuration\n"
     "saved"},
    {QCommandLineOption("note", {}, "TEXT"), "a line under the sheet's title (site, customer)"},
    {QCommandLineOption("page", {}, "a4|letter"), "the PDF's paper size (default: a4)"},
    {QCommandLineOption("files"), "diff: compare the values as the files store them"},
    {QCommandLineOption("import", {}, "LIST.csv"),
     "numbers: put the CSV's numbers into a list and save\n"
     "the configuration (into FILE.kst, or -o OUT.kst)"},
    {QCommandLineOption("list", {}, "NAME"), "numbers: the list to fill (default: output1-ring):\n"
                                             "input1-sms, input1-call, input2-sms, input2-call,\n"
                                             "status, output1-ring, output2-ring"},
    {QCommandLineOption("skip-bad"), "numbers: leave out rows that fail instead of\n"
                                     "refusing"},
    {QCommandLineOption("long"), "a table: each port's description, maker, USB\n"
                                 "vendor:product, driver, latency timer, serial\n"
                                 "number, name under /dev/serial/by-id, and who\n"
                                 "holds it"},
    {QCommandLineOption("registry", {}, "PATH"), "the settings store with the serial device map\n"
                                                 "and the remembered port\n"
                                                 "(default: %1)"},
};

const QCommandLineOption& optionNamed(const char* name) {
    return std::find_if(std::begin(Options), std::end(Options),
                        [&](const OptionRule& o) { return o.option.names().contains(name); })
        ->option;
}

struct CommandRule {
    const char* name;
    Command command;
    int files;             // the configuration files it takes
    const char* arguments; // those files as the usage names them
    QStringList options;   // by name, beyond --help and --version
    const char* summary;
};

const CommandRule Commands[] = {
    {"send",
     Command::Send,
     1,
     "FILE.kst",
     {"port", "all-ports", "repeat", "log", "sheet", "answer-timeout", "unit", "ask-unit",
      "registry"},
     "program the dialer with the configuration"},
    {"check",
     Command::Check,
     1,
     "FILE.kst",
     {"q", "quiet"},
     "every value the dialer would refuse or misread, one line each; else \"fine\""},
    {"describe", Command::Describe, 1, "FILE.kst", {}, "what the dialer will do, from the image"},
    {"frames",
     Command::Frames,
     1,
     "FILE.kst",
     {"clock"},
     "the 239 frames Send writes, in hexadecimal"},
    {"ports",
     Command::Ports,
     0,
     "",
     {"long", "registry"},
     "the serial ports, as the window lists them"},
    {"sheet",
     Command::Sheet,
     1,
     "FILE.kst",
     {"o", "output", "note", "page"},
     "the handover sheet: what the dialer holds, with the SHA-256 of the unit log"},
    {"diff", Command::Diff, 2, "A.kst B.kst", {"files"}, "what the dialers would get differently"},
    {"numbers",
     Command::Numbers,
     1,
     "FILE.kst",
     {"import", "list", "o", "output", "skip-bad"},
     "the number lists as CSV, or put into one"},
};
// The window, started with or without a configuration file.
const CommandRule Window{"",           Command::Window, 1,
                         "[FILE.kst]", {"registry"},    "the window, with the file opened"};

const CommandRule* commandNamed(const QString& name) {
    const auto named = std::find_if(std::begin(Commands), std::end(Commands),
                                    [&](const CommandRule& c) { return name == c.name; });
    return named == std::end(Commands) ? nullptr : &*named;
}

QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// How many single characters must change to turn one word into the other.
qsizetype editDistance(const QString& a, const QString& b) {
    std::vector<qsizetype> row(static_cast<std::size_t>(b.size()) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[static_cast<std::size_t>(j)];
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1,
                          diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// " (did you mean 'send'?)" for the nearest of `known` within two changes.
QString suggestion(const QString& word, const QStringList& known) {
    const QString* nearest = nullptr;
    qsizetype best = 3;
    for (const QString& candidate : known) {
        const qsizetype distance = editDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = &candidate;
        }
    }
    return nearest == nullptr ? QString() : QStringLiteral(" (did you mean '%1'?)").arg(*nearest);
}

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

Invocation helpFor(const QString& topic) {
    Invocation invocation = only(Command::Help);
    invocation.helpTopic = topic;
    return invocation;
}

QString unknownCommand(const QString& name) {
    QStringList known{QStringLiteral("help")};
    for (const CommandRule& c : Commands) {
        known << c.name;
    }
    return QStringLiteral("unknown command '%1'").arg(name) + suggestion(name, known);
}

// The parser's own complaint (an unknown option, a missing value) in the
// command line's words.
QString parseError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty()) {
        QString error = parser.errorText();
        error[0] = error[0].toLower();
        return error.endsWith('.') ? error.chopped(1) : error;
    }
    QStringList known;
    for (const OptionRule& o : Options) {
        known << dashed(o.option.names().constLast());
    }
    const QString name = dashed(unknown.first());
    return QStringLiteral("unknown option '%1'").arg(name) + suggestion(name, known);
}

bool isConfigurationFile(const QString& argument) {
    return argument.endsWith(QStringLiteral(".kst"), Qt::CaseInsensitive) ||
           QFileInfo(argument).isFile();
}

std::optional<std::chrono::seconds> parseSeconds(const QString& text) {
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 0 || seconds > MaxAnswerTimeout) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}

// "tarvik-programmer send FILE.kst [--port PORT] ..." after `prefix`, as the
// usage shows a command, wrapped under the arguments' start.
QString synopsis(const CommandRule& rule, const QString& prefix) {
    QString line =
        prefix + Program + (rule.name[0] != '\0' ? QStringLiteral(" ") + rule.name : QString());
    const qsizetype indent = line.size() + 1;
    if (rule.arguments[0] != '\0') {
        line += QStringLiteral(" ") + rule.arguments;
    }
    qsizetype lineStart = 0;
    for (const OptionRule& option : Options) {
        const QStringList names = option.option.names();
        if (!rule.options.contains(names.constLast())) {
            continue;
        }
        QString word = '[' + dashed(names.constFirst());
        if (!option.option.valueName().isEmpty()) {
            word += ' ' + option.option.valueName();
        }
        word += ']';
        if (line.size() - lineStart + 1 + word.size() > 79) {
            lineStart = line.size() + 1;
            line += '\n' + QString(indent - 1, ' ');
        }
        line += ' ' + word;
    }
    return line;
}

// The options' lines of the usage, for the options named.
QString optionLines(const QStringList& names) {
    QString text;
    for (const OptionRule& rule : Options) {
        const QString name = rule.option.names().constLast();
        if (!names.contains(name)) {
            continue;
        }
        QStringList dashedNames;
        for (const QString& each : rule.option.names()) {
            dashedNames << dashed(each);
        }
        QString head = dashedNames.join(QStringLiteral(", "));
        if (!rule.option.valueName().isEmpty()) {
            head += ' ' + rule.option.valueName();
        }
        QString help = QString::fromLatin1(rule.help);
        if (name == "registry") {
            help = help.arg(QString::fromStdString(SettingsStore::defaultPath()));
        }
        help.replace('\n', '\n' + QString(28, ' '));
        text += QStringLiteral("  %1 %2\n").arg(head, -25).arg(help);
    }
    return text;
}

const char* const ExitStatus =
    "Exit status: 0 done, 1 file or build error, log or results not written, 2\n"
    "usage, 3 port cannot be opened, 4 the dialer (or one of a batch) was not\n"
    "completely programmed, 130 Ctrl+C, 143 SIGTERM, 129 SIGHUP, 141 the reader of\n"
    "the results gone; with several ports: 0 when every dialer was programmed, 4\n"
    "when any was not; diff: 0 the same, 1 different, 2 usage or file error.\n";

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
    const bool valid =
        QDate::isValid(time.year, time.month, time.day) && time.hour <= 23 && time.minute <= 59;
    return valid ? std::optional(time) : std::nullopt;
}

Invocation parseInvocation(const QStringList& arguments) {
    QCommandLineParser parser;
    for (const OptionRule& rule : Options) {
        parser.addOption(rule.option);
    }
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{Program} + arguments)) {
        return usageError(parseError(parser));
    }
    QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty() && positional[0] == QStringLiteral("help")) {
        if (positional.size() > 1 && commandNamed(positional[1]) == nullptr) {
            return usageError(unknownCommand(positional[1]));
        }
        return helpFor(positional.value(1));
    }
    const CommandRule* rule = &Window;
    if (!positional.isEmpty()) {
        if (const CommandRule* named = commandNamed(positional[0])) {
            rule = named;
            positional.removeFirst();
        } else if (!isConfigurationFile(positional[0])) {
            return usageError(unknownCommand(positional[0]));
        }
    }
    if (parser.isSet(optionNamed("help"))) {
        return helpFor(rule->name);
    }
    if (parser.isSet(optionNamed("version"))) {
        return only(Command::Version);
    }
    const QString what =
        rule == &Window ? QStringLiteral("the window") : QStringLiteral("'%1'").arg(rule->name);
    for (const QString& option : parser.optionNames()) {
        if (!rule->options.contains(option)) {
            return usageError(QStringLiteral("%1 takes no option '%2'").arg(what, dashed(option)));
        }
    }
    // The window's file is optional; a command needs all of its own.
    const qsizetype files = rule == &Window ? 0 : rule->files;
    if (positional.size() < files) {
        return usageError(files == 2 ? QStringLiteral("%1 needs two configuration files").arg(what)
                                     : QStringLiteral("%1 needs a configuration file").arg(what));
    }
    if (positional.size() > rule->files) {
        return usageError(QStringLiteral("unexpected argument '%1'").arg(positional.last()));
    }

    Invocation invocation = only(rule->command);
    invocation.file = positional.value(0);
    invocation.otherFile = positional.value(1);
    invocation.ports = parser.values(optionNamed("port"));
    if (invocation.ports.contains(QString())) {
        return usageError(QStringLiteral("--port needs a port's name"));
    }
    invocation.allPorts = parser.isSet(optionNamed("all-ports"));
    invocation.logPath = parser.value(optionNamed("log"));
    invocation.sheetFolder = parser.value(optionNamed("sheet"));
    invocation.registry = parser.value(optionNamed("registry"));
    invocation.repeat = parser.isSet(optionNamed("repeat"));
    invocation.longList = parser.isSet(optionNamed("long"));
    invocation.quiet = parser.isSet(optionNamed("quiet"));
    if (parser.isSet(optionNamed("answer-timeout"))) {
        invocation.answerTimeout = parseSeconds(parser.value(optionNamed("answer-timeout")));
        if (!invocation.answerTimeout) {
            return usageError(QStringLiteral("--answer-timeout needs a whole number of seconds, "
                                             "0 to %1")
                                  .arg(MaxAnswerTimeout));
        }
    }
    invocation.unit = parser.value(optionNamed("unit"));
    invocation.askUnit = parser.isSet(optionNamed("ask-unit"));
    if (parser.isSet(optionNamed("unit"))) {
        if (invocation.unit.trimmed().isEmpty()) {
            return usageError(QStringLiteral("--unit needs a label or serial"));
        }
        if (invocation.askUnit || invocation.repeat || invocation.allPorts ||
            invocation.ports.size() > 1) {
            return usageError(QStringLiteral("--unit names one dialer; with --repeat or several "
                                             "ports, use --ask-unit"));
        }
    }
    if (parser.isSet(optionNamed("clock"))) {
        invocation.clock = parseClockText(parser.value(optionNamed("clock")));
        if (!invocation.clock) {
            return usageError(
                QStringLiteral("--clock needs a date and time that exist, as YY/MM/DD,HH:MM"));
        }
    }
    invocation.output = parser.value(optionNamed("output"));
    invocation.note = parser.value(optionNamed("note"));
    invocation.storedValues = parser.isSet(optionNamed("files"));
    invocation.importPath = parser.value(optionNamed("import"));
    invocation.list = parser.isSet(optionNamed("list")) ? parser.value(optionNamed("list"))
                                                        : QStringLiteral("output1-ring");
    invocation.skipBad = parser.isSet(optionNamed("skip-bad"));
    if (rule->command == Command::Numbers && invocation.importPath.isEmpty() &&
        (parser.isSet(optionNamed("list")) || parser.isSet(optionNamed("output")) ||
         invocation.skipBad)) {
        return usageError(QStringLiteral("--list, -o and --skip-bad go with --import"));
    }
    if (rule->command == Command::Sheet) {
        const QString page = parser.value(optionNamed("page"));
        if (page != QLatin1String("a4") && page != QLatin1String("letter") && !page.isEmpty()) {
            return usageError(QStringLiteral("--page takes a4 or letter"));
        }
        invocation.letterPages = page == QLatin1String("letter");
        const bool known = invocation.output == QLatin1String("-") ||
                           invocation.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ||
                           invocation.output.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
        if (!known) {
            return usageError(
                QStringLiteral("'sheet' needs -o OUT.pdf, -o OUT.html or -o - (HTML)"));
        }
    }
    return invocation;
}

std::optional<std::chrono::seconds> answerTimeoutOf(const Invocation& invocation,
                                                    bool severalPorts) {
    constexpr std::chrono::seconds Bench{30};
    if (invocation.answerTimeout) {
        return invocation.answerTimeout->count() > 0 ? invocation.answerTimeout : std::nullopt;
    }
    return invocation.repeat || severalPorts ? std::optional(Bench) : std::nullopt;
}

std::string configurationPath(const Invocation& invocation) {
    return QFile::encodeName(invocation.file).toStdString();
}

std::string settingsStorePath(const Invocation& invocation) {
    return invocation.registry.isEmpty() ? SettingsStore::defaultPath()
                                         : QFile::encodeName(invocation.registry).toStdString();
}

QString usageText(const QString& command) {
    if (const CommandRule* rule = commandNamed(command)) {
        QString summary = QString::fromLatin1(rule->summary);
        summary[0] = summary[0].toUpper();
        return synopsis(*rule, QStringLiteral("Usage: ")) + "\n" + summary + ".\n\nOptions:\n" +
               optionLines(rule->options + QStringList{"help"});
    }
    QString text = QStringLiteral("Usage:\n");
    auto entry = [&](const QString& line, const QString& summary) {
        text += line + "\n      " + summary + "\n";
    };
    const QString indent = QStringLiteral("  ");
    entry(synopsis(Window, indent), Window.summary);
    QStringList all;
    for (const CommandRule& rule : Commands) {
        entry(synopsis(rule, indent), rule.summary);
    }
    for (const OptionRule& rule : Options) {
        all << rule.option.names().constLast();
    }
    entry(indent + Program + " help COMMAND | " + Program + " COMMAND --help",
          "that command's usage");
    text +=
        "  " + Program + " --help | --version\n\nOptions:\n" + optionLines(all) + "\n" + ExitStatus;
    return text;
}

QString usageErrorText(const QString& error) {
    return Program + ": " + error + "\nTry '" + Program + " --help'.\n";
}
