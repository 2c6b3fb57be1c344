/*
 * Turns the command line's arguments into one Invocation, and makes the help and error texts from
 * the same tables. One table holds the options of all commands and another says which of them each
 * command takes, so parsing, suggestions and usage stay in step. parseInvocation() lets Qt's
 * parser split the arguments, picks the command's rule, refuses what that rule does not list, then
 * fills in the fields and checks their values. The first mistake found ends the work with a
 * UsageError invocation that carries its message. Nothing here prints or runs a command; the
 * caller acts on the Invocation and asks for the texts.
 */
#include "commandline.h"

#include "phone/phonenumbers.h"
#include "store/settingsstore.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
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
    // An empty valueName() marks a plain switch. namedRule() relies on that to know whether the
    // next argument belongs to the option, and the usage texts to know whether to show a value.
    QCommandLineOption option;
    const char* help;
};

// The order here is the order of the usage texts. The long name must come last in an option's
// list, because synopsis() and optionLines() take the last name as the key to look up in a
// command's options. A %1 in a help text is filled in by optionLines(), which does so for
// "registry" and "archive" alone.
const OptionRule Options[] = {
    {QCommandLineOption(QStringList{"h", "help"}), "this help, or the command's"},
    {QCommandLineOption("version"), "the program's name and version"},
    {QCommandLineOption("port", {}, "PORT"), "the port to the dialer (default: the remembered\n"
                                             "one, or the only one listed); given more than\n"
                                             "once, every dialer named is programmed at the\n"
                                             "same time, each on its port; doctor: a port\n"
                                             "to check (default: every port listed)"},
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
     "HTML on standard output; numbers: the lists' file\n"
     "(.xlsx a workbook, else CSV), with --import the\n"
     "configuration saved"},
    {QCommandLineOption("note", {}, "TEXT"), "a line under the sheet's title (site, customer)"},
    {QCommandLineOption("page", {}, "a4|letter"), "the PDF's paper size (default: a4)"},
    {QCommandLineOption("files"), "diff: compare the values as the files store them"},
    {QCommandLineOption("code-page", {}, "1250|1252"),
     "describe, diff, sheet: the Windows code page the\n"
     "texts' letters are read in (default: 1250 for\n"
     "Slovak, Czech, Polish, Hungarian, Slovenian,\n"
     "Croatian and Romanian, else 1252, by the language\n"
     "of LC_ALL, LC_MESSAGES or LANG)"},
    {QCommandLineOption("import", {}, "LIST"),
     "numbers: put the numbers of a CSV file or a workbook\n"
     "(.xlsx) into their lists and save the configuration\n"
     "(into FILE.kst, the previous text kept as FILE.kst~,\n"
     "or -o OUT.kst)"},
    {QCommandLineOption("list", {}, "NAME"), "numbers: the list to fill (default: each list a\n"
                                             "list column names, else output1-ring): input1-sms,\n"
                                             "input1-call, input2-sms, input2-call, status,\n"
                                             "output1-ring, output2-ring"},
    {QCommandLineOption("column", {}, "NAME|N"),
     "numbers: the column of numbers, by its header or\n"
     "its number from 1 (default: the one headed Number,\n"
     "Phone, Mobile, Telefon..., or the one holding only\n"
     "phone numbers)"},
    {QCommandLineOption("separator", {}, "tab|comma|semicolon"),
     "numbers: the CSV's separator (default: found in\n"
     "its first row)"},
    {QCommandLineOption("region", {}, "CC"), "numbers, check, describe: the country numbers are\n"
                                             "dialled in, for restoring and judging them\n"
                                             "(default: SK, CZ under a Czech locale)"},
    {QCommandLineOption("skip-bad"), "numbers: leave out rows that fail instead of\n"
                                     "refusing"},
    {QCommandLineOption("allow-empty"), "numbers: let an import leave a list empty"},
    {QCommandLineOption("long"), "ports: a table: each port's description, maker,\n"
                                 "USB vendor:product, driver, latency timer, serial\n"
                                 "number, name under /dev/serial/by-id, and who\n"
                                 "holds it; history: every field of each unit"},
    {QCommandLineOption("archive", {}, "URL|FILE"),
     "the archive units are recorded in and read from:\n"
     "postgresql://[user@]host[:port]/db for a shared\n"
     "server, or an SQLite file (default: the setting\n"
     "archive/location, else %1)"},
    {QCommandLineOption("unit", {}, "TEXT|ID"),
     "send: the one dialer's label or serial, for the\n"
     "log's unit column and the sheet; history: units\n"
     "whose label holds TEXT; sheet: the archive's unit\n"
     "ID instead of a file"},
    {QCommandLineOption("site", {}, "TEXT"), "history: units whose site holds TEXT; send\n"
                                             "--sites: program this site only"},
    {QCommandLineOption("sites", {}, "SITES"), "send: each dialer with the next site of SITES\n"
                                               "(.xlsx or .csv, as for 'sites') that the archive\n"
                                               "does not hold as programmed"},
    {QCommandLineOption("file", {}, "TEXT"), "history: units whose file name holds TEXT"},
    {QCommandLineOption("since", {}, "DATE"), "history: units from that day on (YYYY-MM-DD)"},
    {QCommandLineOption("until", {}, "DATE"), "history: units up to that day (YYYY-MM-DD)"},
    {QCommandLineOption("result", {}, "RESULT"), "history: programmed, failed or interrupted"},
    {QCommandLineOption("csv"), "history: the list as CSV, every field but the\n"
                                "configuration"},
    {QCommandLineOption("registry", {}, "PATH"), "the settings store with the serial device map\n"
                                                 "and the remembered port\n"
                                                 "(default: %1)"},
};

// The name must be one that the table holds: the search result is dereferenced without a test for
// "not found". Either name of an option will do, so "o" and "output" give the same entry.
const QCommandLineOption& optionNamed(const char* name) {
    return std::find_if(std::begin(Options), std::end(Options),
                        [&](const OptionRule& o) { return o.option.names().contains(name); })
        ->option;
}

// Ties a command's name to its enum value, the number of files it needs and the options it
// accepts. An option with a short name has to be listed under both names, as "q" and "quiet" are,
// because the check in parseInvocation() compares the name the user typed.
struct CommandRule {
    const char* name;
    Command command;
    int files;             // the configuration files it takes
    const char* arguments; // those files as the usage names them
    QStringList options;   // by name, beyond --help and --version
    const char* summary;
};

// The usage of all commands follows this order. The file count of "history" is not consulted,
// since parseInvocation() hands that command to historyInvocation() before it counts files.
const CommandRule Commands[] = {
    {"send",
     Command::Send,
     1,
     "FILE.kst",
     {"port", "all-ports", "repeat", "log", "sheet", "answer-timeout", "unit", "ask-unit",
      "registry", "archive", "sites", "site"},
     "program the dialer with the configuration"},
    {"check",
     Command::Check,
     1,
     "FILE.kst",
     {"q", "quiet", "region"},
     "every value the dialer would refuse or misread, one line each; else \"fine\""},
    {"describe",
     Command::Describe,
     1,
     "FILE.kst",
     {"region", "code-page"},
     "what the dialer will do, from the image"},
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
     {"o", "output", "note", "page", "unit", "archive", "code-page"},
     "the handover sheet: what the dialer holds, with the SHA-256 of the unit log"},
    {"diff",
     Command::Diff,
     2,
     "A.kst B.kst",
     {"files", "code-page"},
     "what the dialers would get differently"},
    {"numbers",
     Command::Numbers,
     1,
     "FILE.kst",
     {"import", "list", "column", "separator", "region", "o", "output", "skip-bad", "allow-empty"},
     "the number lists as CSV or a workbook, or put into them"},
    {"sites",
     Command::Sites,
     2,
     "TEMPLATE.kst SITES.xlsx|SITES.csv",
     {"o", "output"},
     "one configuration per site into the folder -o DIR: the template with each site's "
     "lists and {site} replaced by its name"},
    {"history",
     Command::History,
     2,
     "[show ID | get ID -o FILE.kst | diff ID1 ID2 | push]",
     {"site", "unit", "file", "since", "until", "result", "long", "csv", "o", "output", "archive"},
     "the units programmed, newest first; one unit, its configuration, two compared, "
     "or the units kept here pushed to the shared archive"},
    {"doctor",
     Command::Doctor,
     0,
     "",
     {"port", "registry"},
     "what keeps a port from working: each check with its verdict and cure"},
};
// The window, started with or without a configuration file.
const CommandRule Window{"",           Command::Window, 1,
                         "[FILE.kst]", {"registry"},    "the window, with the file opened"};

// Gives null for a name not in the table, and the match is exact, case included. "help" and the
// empty name are not in it, so callers deal with those themselves. The pointer stays valid, as the
// table is static.
const CommandRule* commandNamed(const QString& name) {
    const auto named = std::find_if(std::begin(Commands), std::end(Commands),
                                    [&](const CommandRule& c) { return name == c.name; });
    return named == std::end(Commands) ? nullptr : &*named;
}

// Puts back the dashes the parser strips: "o" becomes "-o" and "output" becomes "--output".
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// How many single characters must change to turn one word into the other.
qsizetype editDistance(const QString& a, const QString& b) {
    // A single row of the usual distance table is enough. After round i, row[j] holds the changes
    // needed to turn the first i characters of a into the first j of b. Two swapped letters count
    // as two changes, so "sned" is 2 away from "send".
    std::vector<qsizetype> row(static_cast<std::size_t>(b.size()) + 1);
    // Before the first round, making the first j characters of b out of nothing takes j
    // insertions.
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The old value is saved before it is overwritten, because it is the diagonal
            // neighbour of the next column.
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
    // Starting at 3 with a strict comparison lets through distances of 0 to 2, and among equally
    // near candidates the first one in the list stays.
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

// The error is worded without a capital or a full stop where it starts with a plain word, since
// usageErrorText() puts the program's name before it and a newline after it.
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
    // "help" is accepted as a first word but has no entry in the table, so it is added by hand to
    // be suggested too.
    QStringList known{QStringLiteral("help")};
    for (const CommandRule& c : Commands) {
        known << c.name;
    }
    return QStringLiteral("unknown command '%1'").arg(name) + suggestion(name, known);
}

// The command the arguments name, as the parser would find it: the first
// argument that is neither an option nor an option's value; the window when
// that is no command.
const CommandRule& namedRule(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith('-')) {
            const CommandRule* rule = commandNamed(argument);
            return rule != nullptr ? *rule : Window;
        }
        // For the form --port=NAME the text here is "port=NAME", which matches no option. Nothing
        // is skipped then, which is right, as the value sits in the same argument.
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const auto option =
            std::find_if(std::begin(Options), std::end(Options),
                         [&](const OptionRule& o) { return o.option.names().contains(name); });
        // Without this step, the port in "--port ttyUSB0 send" would be taken for the command.
        if (option != std::end(Options) && !option->option.valueName().isEmpty()) {
            ++i; // its value
        }
    }
    return Window;
}

// The parser's own complaint (an unknown option, a missing value) in the
// command line's words; a mistyped option is matched against the options of
// the command it was given to.
QString parseError(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    // With no unknown option the parser has another complaint, such as a missing value, and its
    // own text is used.
    if (unknown.isEmpty()) {
        QString error = parser.errorText();
        // Qt's sentence is fitted to follow "tarvik-programmer: " by a small first letter and no
        // full stop. The text is not empty here, because this runs only after parse() has failed.
        error[0] = error[0].toLower();
        return error.endsWith('.') ? error.chopped(1) : error;
    }
    // With the word "help" anywhere among the arguments, only --help and --version are candidates
    // for the suggestion.
    const bool asksHelp = arguments.contains(QStringLiteral("help"));
    const CommandRule& rule = asksHelp ? Window : namedRule(arguments);
    QStringList known{QStringLiteral("--help")};
    if (&rule == &Window) {
        known << QStringLiteral("--version");
    }
    for (const QString& option : asksHelp ? QStringList() : rule.options) {
        known << dashed(option);
    }
    // Only the first unknown option is reported. Both sides of the comparison carry their dashes,
    // so for "--prot" given to send the distance to "--port" is 2 and it is suggested.
    const QString name = dashed(unknown.first());
    return QStringLiteral("unknown option '%1'").arg(name) + suggestion(name, known);
}

// Takes the word or the character itself, so "comma", "COMMA" and "," all give a comma. No value
// means the text names none of the three, which the caller reports as a usage error.
std::optional<char> separatorNamed(const QString& name) {
    const std::pair<const char*, char> names[] = {{"tab", '\t'}, {"\t", '\t'},       {"comma", ','},
                                                  {",", ','},    {"semicolon", ';'}, {";", ';'}};
    for (const auto& [text, separator] : names) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            return separator;
        }
    }
    return std::nullopt;
}

// The country whose numbering plan numbers are read by: Slovakia, or the
// Czech Republic for a user who speaks Czech.
QString defaultRegion() {
    const QLocale locale = QLocale::system();
    // Language or territory alone is enough, so an English locale set to the Czech Republic also
    // gives CZ.
    const bool czech =
        locale.language() == QLocale::Czech || locale.territory() == QLocale::CzechRepublic;
    return czech ? QStringLiteral("CZ") : QStringLiteral("SK");
}

bool isConfigurationFile(const QString& argument) {
    // A name ending in .kst counts even when no such file exists, so a missing configuration is
    // not reported as an unknown command. Any other name must be an existing file, which leaves a
    // mistyped command to be refused.
    return argument.endsWith(QStringLiteral(".kst"), Qt::CaseInsensitive) ||
           QFileInfo(argument).isFile();
}

// Empty text, fractions such as "1.5" and numbers too large for an int all fail in toInt(), and
// the rest must lie between 0 and MaxAnswerTimeout. 0 passes here as a valid value;
// answerTimeoutOf() gives it its meaning.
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
    // Taken before the arguments are added, so wrapped lines start under them. For "Usage:
    // tarvik-programmer check" the line is 30 characters long and indent is 31: a wrapped line
    // gets 30 spaces, then the space that precedes each word.
    const qsizetype indent = line.size() + 1;
    if (rule.arguments[0] != '\0') {
        line += QStringLiteral(" ") + rule.arguments;
    }
    qsizetype lineStart = 0;
    for (const OptionRule& option : Options) {
        const QStringList names = option.option.names();
        // The lookup goes by the last, long name, while the first, short one is shown, so check's
        // usage has [-q] once although its rule lists both names.
        if (!rule.options.contains(names.constLast())) {
            continue;
        }
        QString word = '[' + dashed(names.constFirst());
        if (!option.option.valueName().isEmpty()) {
            word += ' ' + option.option.valueName();
        }
        word += ']';
        // The length of the current line, a space and the next word must come to 79 at most, or
        // the word goes on a new line.
        if (line.size() - lineStart + 1 + word.size() > 79) {
            // Points just past the newline that the next statement adds, so that later lengths are
            // measured from the new line's start.
            lineStart = line.size() + 1;
            line += '\n' + QString(indent - 1, ' ');
        }
        line += ' ' + word;
    }
    return line;
}

// The options' lines of the usage, for the options named.
QString optionLines(const QStringList& names) {
    // Walks the table rather than the names given, so the lines come in the table's order whatever
    // order the caller used. Names must hold an option's long name for it to appear.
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
        // Only these two texts have a %1 to fill. It is done before the line is put together, so
        // the paths are in place when the text is inserted.
        if (name == "registry") {
            help = help.arg(QString::fromStdString(SettingsStore::defaultPath()));
        } else if (name == "archive") {
            help = help.arg(QStringLiteral("~/.local/share/tarvik-programmer/archive.sqlite"));
        }
        // Further lines of the help start at column 28, under the first: two spaces, the head
        // padded to 25 and one space.
        help.replace('\n', '\n' + QString(28, ' '));
        // The negative width pads on the right. A head over 25 characters is not cut but pushes
        // its first help line to the right, as "--separator tab|comma|semicolon" does with 31.
        text += QStringLiteral("  %1 %2\n").arg(head, -25).arg(help);
    }
    return text;
}

// Goes under the usage of all commands only; the usage of a single command leaves it out.
const char* const ExitStatus =
    "Exit status: 0 done, 1 file or build error, log or results not written, 2\n"
    "usage, 3 port cannot be opened, 4 the dialer (or one of a batch) was not\n"
    "completely programmed, 130 Ctrl+C, 143 SIGTERM, 129 SIGHUP, 141 the reader of\n"
    "the results gone; with several ports: 0 when every dialer was programmed, 4\n"
    "when any was not; diff: 0 the same, 1 different, 2 usage or file error;\n"
    "doctor: 0 nothing stands in the way, 1 something does.\n";

// A day as YYYY-MM-DD, or an invalid date.
QDate parseDay(const QString& text) {
    // A day that does not exist, such as 2023-02-30, gives an invalid date just as malformed text
    // does, so callers have to ask isValid().
    return QDate::fromString(text, Qt::ISODate);
}

// Handles what follows "history", where the positional arguments are an action and its ids instead
// of files. With none, the action keeps the value a new Invocation starts with. The options have
// already been checked against the command's list, so what remains is which of them go with the
// chosen action.
Invocation historyInvocation(const QCommandLineParser& parser, const QStringList& positional) {
    struct ActionRule {
        const char* name;
        HistoryAction action;
        // How many ids must follow the action's name, neither more nor fewer.
        qsizetype ids;
    };
    static const ActionRule Actions[] = {{"show", HistoryAction::Show, 1},
                                         {"get", HistoryAction::Get, 1},
                                         {"diff", HistoryAction::Diff, 2},
                                         {"push", HistoryAction::Push, 0}};
    Invocation invocation = only(Command::History);
    if (!positional.isEmpty()) {
        const auto named =
            std::find_if(std::begin(Actions), std::end(Actions),
                         [&](const ActionRule& a) { return positional[0] == a.name; });
        if (named == std::end(Actions)) {
            return usageError(QStringLiteral("'history' takes show, get, diff or push, not '%1'")
                                  .arg(positional[0]));
        }
        // One is taken off for the action's own name: "diff 3 7" has three positional arguments
        // and two ids.
        if (positional.size() - 1 != named->ids) {
            return usageError(
                named->ids == 0 ? QStringLiteral("'history push' takes no ids")
                : named->ids == 1
                    ? QStringLiteral("'history %1' needs one unit's id").arg(named->name)
                    : QStringLiteral("'history diff' needs two units' ids"));
        }
        invocation.historyAction = named->action;
        // The ids are kept as typed; whether they are numbers or name a unit is not checked here.
        invocation.unitIds = positional.mid(1);
    }
    invocation.archive = parser.value(optionNamed("archive"));
    invocation.output = parser.value(optionNamed("output"));
    const bool getting = invocation.historyAction == HistoryAction::Get;
    // One comparison catches both mistakes: "get" without -o, and -o with anything but "get". The
    // message then depends on which side was true.
    if (getting != parser.isSet(optionNamed("output"))) {
        return usageError(getting ? QStringLiteral("'history get' needs -o FILE.kst")
                                  : QStringLiteral("-o goes with 'history get'"));
    }
    const bool listing = invocation.historyAction == HistoryAction::List;
    // These choose or shape the rows of the list. With an action they would have no effect, so
    // they are refused rather than ignored.
    for (const char* filter : {"site", "unit", "file", "since", "until", "result", "long", "csv"}) {
        if (!listing && parser.isSet(QString::fromLatin1(filter))) {
            return usageError(QStringLiteral("--%1 goes with the list of 'history'").arg(filter));
        }
    }
    invocation.site = parser.value(optionNamed("site"));
    invocation.unit = parser.value(optionNamed("unit"));
    invocation.fileFilter = parser.value(optionNamed("file"));
    invocation.longList = parser.isSet(optionNamed("long"));
    invocation.csv = parser.isSet(optionNamed("csv"));
    // Pairing each option with the address of its field lets both days share one check. A day
    // whose option is absent is left untouched.
    for (const auto& [name, day] :
         {std::pair{"since", &invocation.since}, std::pair{"until", &invocation.until}}) {
        if (parser.isSet(QString::fromLatin1(name))) {
            *day = parseDay(parser.value(QString::fromLatin1(name)));
            if (!day->isValid()) {
                return usageError(QStringLiteral("--%1 needs a day as YYYY-MM-DD").arg(name));
            }
        }
    }
    invocation.result = parser.value(optionNamed("result"));
    // isSet() has to be asked first: without --result the value is an empty text, which is not
    // among the three and would be refused.
    if (parser.isSet(optionNamed("result")) &&
        !QStringList{"programmed", "failed", "interrupted"}.contains(invocation.result)) {
        return usageError(QStringLiteral("--result takes programmed, failed or interrupted"));
    }
    return invocation;
}

} // namespace

std::optional<LocalTime> parseClockText(const QString& text) {
    // Being static, the expression is built once, on the first call. The anchors refuse any text
    // before or after the time.
    static const QRegularExpression form(
        QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d),(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    auto part = [&](int n) { return match.captured(n).toInt(); };
    // Two digits of the year always mean 2000 to 2099: "24/02/29,23:59" becomes 29 February 2024,
    // 23:59.
    const LocalTime time{2000 + part(1), part(2), part(3), part(4), part(5)};
    // The form alone lets through "23/02/29,10:00", a day that 2023 does not have, so the calendar
    // is asked as well. Hours and minutes need only an upper limit, because two digits cannot be
    // negative.
    const bool valid =
        QDate::isValid(time.year, time.month, time.day) && time.hour <= 23 && time.minute <= 59;
    return valid ? std::optional(time) : std::nullopt;
}

// The order of the steps matters. Help and version are answered before options and files are
// checked, so "send --help" works without a file. Options are then checked against the command,
// next the number of files, and last the values, some of which depend on each other.
Invocation parseInvocation(const QStringList& arguments) {
    QCommandLineParser parser;
    // Options of all commands are registered, whichever command is given. One that belongs
    // elsewhere is therefore known to the parser and refused below with the command's name, not as
    // an unknown option.
    for (const OptionRule& rule : Options) {
        parser.addOption(rule.option);
    }
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{Program} + arguments)) {
        return usageError(parseError(parser, arguments));
    }
    QStringList positional = parser.positionalArguments();
    // "help" is looked for before the command names, as the table does not hold it. Its topic may
    // be a command or "help" itself.
    if (!positional.isEmpty() && positional[0] == QStringLiteral("help")) {
        if (positional.size() > 1 && commandNamed(positional[1]) == nullptr &&
            positional[1] != QStringLiteral("help")) {
            return usageError(unknownCommand(positional[1]));
        }
        // value(1) is empty when "help" stands alone, and usageText() answers an empty topic with
        // the usage of all commands.
        return helpFor(positional.value(1));
    }
    // Without a command's name the window is meant, and a first argument that is a configuration
    // file stays in the list as the window's file.
    const CommandRule* rule = &Window;
    if (!positional.isEmpty()) {
        if (const CommandRule* named = commandNamed(positional[0])) {
            rule = named;
            // With the command's name gone, the list holds only the command's own arguments, which
            // the counts below rely on.
            positional.removeFirst();
        } else if (!isConfigurationFile(positional[0])) {
            return usageError(unknownCommand(positional[0]));
        }
    }
    if (parser.isSet(optionNamed("help"))) {
        // The window's name is empty, so a plain --help leads to the usage of all commands.
        return helpFor(rule->name);
    }
    if (parser.isSet(optionNamed("version"))) {
        return only(Command::Version);
    }
    const QString what =
        rule == &Window ? QStringLiteral("the window") : QStringLiteral("'%1'").arg(rule->name);
    // The parser gives the names as they were typed, so -q arrives as "q" and --quiet as "quiet".
    // --help and --version have returned above and need no entry in the rules.
    for (const QString& option : parser.optionNames()) {
        if (!rule->options.contains(option)) {
            return usageError(QStringLiteral("%1 takes no option '%2'").arg(what, dashed(option)));
        }
    }
    // Has to come before the files are counted, because "diff ID1 ID2" is three arguments and none
    // of them is a file.
    if (rule->command == Command::History) {
        return historyInvocation(parser, positional);
    }
    // The window's file is optional, and so is the sheet's of an archived
    // unit; a command needs all of its own.
    const bool archivedSheet = rule->command == Command::Sheet && parser.isSet(optionNamed("unit"));
    // This is the smallest number of files allowed. It is 0 for the window and for "sheet --unit
    // ID", though both rules name one file.
    const qsizetype files = rule == &Window || archivedSheet ? 0 : rule->files;
    if (positional.size() < files) {
        if (rule->command == Command::Sites) {
            return usageError(QStringLiteral("'sites' needs a template and a file of sites"));
        }
        return usageError(files == 2 ? QStringLiteral("%1 needs two configuration files").arg(what)
                                     : QStringLiteral("%1 needs a configuration file").arg(what));
    }
    // The largest number is the rule's own count, so the window may have one file. An archived
    // sheet may have none: "sheet --unit 12 a.kst" is refused, as the unit takes the file's place.
    if (positional.size() > files && (archivedSheet || positional.size() > rule->files)) {
        return usageError(QStringLiteral("unexpected argument '%1'").arg(positional.last()));
    }

    Invocation invocation = only(rule->command);
    // value() gives an empty text where there is no such argument, so the file fields are empty
    // for commands without files.
    invocation.file = positional.value(0);
    invocation.otherFile = positional.value(1);
    invocation.ports = parser.values(optionNamed("port"));
    // An empty name, as an unset shell variable in quotes would give, is refused here and not
    // passed on as a port.
    if (invocation.ports.contains(QString())) {
        return usageError(QStringLiteral("--port needs a port's name"));
    }
    invocation.allPorts = parser.isSet(optionNamed("all-ports"));
    // From here on the fields are filled whatever the command is. An option the command does not
    // take cannot be set, since the loop above refused it, so its field gets an empty text or
    // false.
    invocation.logPath = parser.value(optionNamed("log"));
    invocation.sheetFolder = parser.value(optionNamed("sheet"));
    invocation.registry = parser.value(optionNamed("registry"));
    invocation.repeat = parser.isSet(optionNamed("repeat"));
    invocation.longList = parser.isSet(optionNamed("long"));
    invocation.quiet = parser.isSet(optionNamed("quiet"));
    // The field stays without a value when the option is absent. answerTimeoutOf() needs that to
    // tell "not given", which may mean 30 seconds, from a given 0.
    if (parser.isSet(optionNamed("answer-timeout"))) {
        invocation.answerTimeout = parseSeconds(parser.value(optionNamed("answer-timeout")));
        if (!invocation.answerTimeout) {
            return usageError(QStringLiteral("--answer-timeout needs a whole number of seconds, "
                                             "0 to %1")
                                  .arg(MaxAnswerTimeout));
        }
    }
    invocation.askUnit = parser.isSet(optionNamed("ask-unit"));
    // --unit means something else for "sheet", where it names an archived unit, so these checks
    // are for "send" alone. A label of blanks counts as none.
    if (rule->command == Command::Send && parser.isSet(optionNamed("unit"))) {
        if (parser.value(optionNamed("unit")).trimmed().isEmpty()) {
            return usageError(QStringLiteral("--unit needs a label or serial"));
        }
        // One label would otherwise be recorded for several dialers. Two --port options,
        // --all-ports and --repeat can each lead to more than one, and --ask-unit would name the
        // same dialer a second time.
        if (invocation.askUnit || invocation.repeat || invocation.allPorts ||
            invocation.ports.size() > 1) {
            return usageError(QStringLiteral("--unit names one dialer; with --repeat or several "
                                             "ports, use --ask-unit"));
        }
    }
    if (parser.isSet(optionNamed("clock"))) {
        // A text that is malformed and a date that does not exist both come back without a value
        // and share one message.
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
    invocation.list = parser.value(optionNamed("list"));
    invocation.column = parser.value(optionNamed("column"));
    invocation.skipBad = parser.isSet(optionNamed("skip-bad"));
    invocation.archive = parser.value(optionNamed("archive"));
    invocation.unit = parser.value(optionNamed("unit"));
    invocation.sitesPath = parser.value(optionNamed("sites"));
    invocation.site = parser.value(optionNamed("site"));
    // For "send" a site only picks a row from the list that --sites names, so it needs that list.
    // "history" uses --site as a filter and has returned long before this.
    if (rule->command == Command::Send && !invocation.site.isEmpty() &&
        invocation.sitesPath.isEmpty()) {
        return usageError(QStringLiteral("--site goes with --sites"));
    }
    invocation.allowEmpty = parser.isSet(optionNamed("allow-empty"));
    if (parser.isSet(optionNamed("separator"))) {
        invocation.separator = separatorNamed(parser.value(optionNamed("separator")));
        if (!invocation.separator) {
            return usageError(QStringLiteral("--separator takes tab, comma or semicolon"));
        }
    }
    // Judged by the path and not by isSet(), so an empty --import counts as no import and the
    // options that depend on it are refused too.
    const bool importing = !invocation.importPath.isEmpty();
    // --region is left out on purpose of this list: "numbers" takes it without an import, and so
    // do "check" and "describe".
    for (const char* name : {"list", "column", "separator", "skip-bad", "allow-empty"}) {
        if (!importing && parser.isSet(optionNamed(name))) {
            return usageError(QStringLiteral("--%1 goes with --import").arg(name));
        }
    }
    // A code in small letters is accepted: "cz" becomes "CZ" before it is looked up.
    invocation.region = parser.isSet(optionNamed("region"))
                            ? parser.value(optionNamed("region")).toUpper()
                            : defaultRegion();
    // The default regions are known; a region given is looked up in the
    // numbering plans, which loads them only for a command that names one.
    bool knownRegion = true;
    if (parser.isSet(optionNamed("region"))) {
        try {
            knownRegion = PhoneRegion::isKnown(invocation.region.toStdString());
        } catch (const std::exception& error) { // the numbering plans could not be loaded
            return usageError(QString::fromLocal8Bit(error.what()));
        }
    }
    if (!knownRegion) {
        return usageError(QStringLiteral("--region takes a country's two-letter code, such as SK "
                                         "or CZ"));
    }
    // Without the option the field keeps no value, and shownCodePage() falls back on the user's
    // code page when the field is read.
    if (parser.isSet(optionNamed("code-page"))) {
        const QString page = parser.value(optionNamed("code-page"));
        if (page != QLatin1String("1250") && page != QLatin1String("1252")) {
            return usageError(QStringLiteral("--code-page takes 1250 or 1252"));
        }
        invocation.codePage =
            page == QLatin1String("1250") ? CodePage::Windows1250 : CodePage::Windows1252;
    }
    if (rule->command == Command::Sites && invocation.output.isEmpty()) {
        return usageError(QStringLiteral("'sites' needs -o DIR, the folder to write into"));
    }
    if (rule->command == Command::Sheet) {
        // An absent --page gives an empty text, which passes the check and leaves letterPages
        // false, so A4 is what remains. The comparison is exact, so "A4" is refused.
        const QString page = parser.value(optionNamed("page"));
        if (page != QLatin1String("a4") && page != QLatin1String("letter") && !page.isEmpty()) {
            return usageError(QStringLiteral("--page takes a4 or letter"));
        }
        invocation.letterPages = page == QLatin1String("letter");
        // Only the ending of the name is looked at, in either case, so OUT.PDF passes. An absent
        // -o is an empty text that matches none of the three, which makes the option compulsory
        // for "sheet".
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

// No value in the result means waiting without a limit. A given 45 comes back as 45 seconds and a
// given 0 as no value, even with --repeat. Only when nothing was given does the bench limit of 30
// seconds apply, and only for a batch or several ports. The caller says whether there are several.
std::optional<std::chrono::seconds> answerTimeoutOf(const Invocation& invocation,
                                                    bool severalPorts) {
    constexpr std::chrono::seconds Bench{30};
    if (invocation.answerTimeout) {
        return invocation.answerTimeout->count() > 0 ? invocation.answerTimeout : std::nullopt;
    }
    return invocation.repeat || severalPorts ? std::optional(Bench) : std::nullopt;
}

std::string configurationPath(const Invocation& invocation) {
    // The name is turned into the 8-bit form the file system uses, so letters beyond ASCII still
    // find the file.
    return QFile::encodeName(invocation.file).toStdString();
}

CodePage shownCodePage(const Invocation& invocation) {
    // A page given on the command line wins. value_or() evaluates its argument first, so
    // userCodePage() runs in either case.
    return invocation.codePage.value_or(userCodePage());
}

std::string settingsStorePath(const Invocation& invocation) {
    // An empty path, whether --registry was absent or given as empty, means the default store.
    return invocation.registry.isEmpty() ? SettingsStore::defaultPath()
                                         : QFile::encodeName(invocation.registry).toStdString();
}

// Has three answers: a fixed text for "help", one command's synopsis, summary and options for a
// name in the table, and the full usage for any other text, the empty one included. It reports no
// error for an unknown name; parseInvocation() has refused those before.
QString usageText(const QString& command) {
    if (command == QStringLiteral("help")) {
        return "Usage: " + Program + " help [COMMAND]\n" +
               "The usage of every command, or of the one named (as\n" + Program +
               " COMMAND --help shows it).\n";
    }
    if (const CommandRule* rule = commandNamed(command)) {
        QString summary = QString::fromLatin1(rule->summary);
        // The table's summaries begin with a small letter and have no full stop, as the list of
        // all commands shows them. Here they become a sentence, so a summary must not be empty.
        summary[0] = summary[0].toUpper();
        // The rules leave --help out, so it is added for the option lines. It appears first, since
        // optionLines() keeps the order of the options table.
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
    // The long names of the whole table, which makes optionLines() print every option.
    for (const OptionRule& rule : Options) {
        all << rule.option.names().constLast();
    }
    entry(indent + Program + " help COMMAND | " + Program + " COMMAND --help",
          "that command's usage");
    text +=
        "  " + Program + " --help | --version\n\nOptions:\n" + optionLines(all) + "\n" + ExitStatus;
    return text;
}

// The second line points to the general --help, whichever command the error came from.
QString usageErrorText(const QString& error) {
    return Program + ": " + error + "\nTry '" + Program + " --help'.\n";
}
