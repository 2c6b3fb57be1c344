/*
 * Opens a configuration into fields and either prints its number lists or replaces one list from a
 * CSV file and saves the fields. An import changes the fields only after all its checks have
 * passed, and saving comes last, so an import that throws leaves the configuration file as it was.
 */
#include "numberscommand.h"

#include "terminal.h"

#include "core/memoryfields.h"
#include "store/configfile.h"
#include "store/filereplace.h"
#include "store/numberlist.h"

#include <QFile>

namespace {

std::string listNames() {
    std::string names;
    for (const NamedNumberList& list : namedNumberLists()) {
        names += (names.empty() ? "" : ", ") + list.name;
    }
    return names;
}

// Changes `fields` in memory only; the caller saves them. The list is looked up before the CSV is
// read, because its definition is needed to read the column.
void importNumbers(const Invocation& invocation, MemoryFields& fields) {
    const std::string listName = invocation.list.toStdString();
    const NamedNumberList* list = findNumberList(listName);
    if (list == nullptr) {
        throw CommandFailure(ExitCode::Usage,
                             "There is no list '" + listName + "'; the lists are " + listNames());
    }
    const std::string csv = QFile::encodeName(invocation.importPath).toStdString();
    const NumberColumn column = readNumberColumn(readFileBytes(csv), *list);
    // Refused rows are reported one by one before the decision to stop, so a single run shows all
    // of them, also when --skip-bad lets the import go on.
    for (const RefusedRow& row : column.refused) {
        report(csv + ", line " + std::to_string(row.line) + ": " + row.why);
    }
    if (!column.refused.empty() && !invocation.skipBad) {
        throw AppError("Nothing written: " + std::to_string(column.refused.size()) +
                       (column.refused.size() == 1 ? " row" : " rows") +
                       " cannot be taken (--skip-bad leaves them out)");
    }
    // The chain's length is the upper limit: for a list of 10, 10 numbers pass and 11 are refused
    // as a whole rather than cut short. Fewer are accepted.
    if (column.numbers.size() > static_cast<std::size_t>(list->chain->length)) {
        throw AppError(csv + " holds " + std::to_string(column.numbers.size()) + " numbers; " +
                       list->name + " takes " + std::to_string(list->chain->length));
    }
    replaceNumbers(fields, *list, column.numbers);
}

} // namespace

void numbersCommand(const Invocation& invocation) {
    const std::string path = configurationPath(invocation);
    MemoryFields fields;
    openConfiguration(fields, path);
    if (invocation.importPath.isEmpty()) {
        writeOut(numbersCsv(fields));
        return;
    }
    importNumbers(invocation, fields);
    // Without -o the file that was opened is also the one written.
    saveConfiguration(fields, invocation.output.isEmpty()
                                  ? path
                                  : QFile::encodeName(invocation.output).toStdString());
}
