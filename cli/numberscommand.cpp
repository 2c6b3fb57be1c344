/*
 * Exports the number lists of a configuration file, or replaces them from a spreadsheet and saves
 * the result. numbersCommand loads the file into memory fields, and an export ends there with no
 * save of the configuration. For an import, importInto makes all its checks before it changes a
 * field, and failures are thrown, so the saving steps at the end run only after a complete import.
 */
#include "numberscommand.h"

#include "numberimport.h"
#include "terminal.h"

#include "core/memoryfields.h"
#include "spreadsheet/table.h"
#include "store/configfile.h"
#include "store/filereplace.h"
#include "store/numberlist.h"

#include <QFile>
#include <QFileInfo>

namespace {

std::string encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Writes `bytes` to `path` as Save writes a file.
void writeCarefully(const std::string& path, const std::string& bytes) {
    const WriteOutcome outcome = saveFile(path, bytes);
    if (!outcome) {
        // A busy file gets its own kind of failure, so it can be told apart from one that could
        // not be written.
        const bool busy = outcome.status == WriteOutcome::Status::Busy;
        throw AppError(Failure{busy ? Failure::Kind::FileBusy : Failure::Kind::FileWrite, path,
                               outcome.error, true});
    }
}

// The number lists as CSV on standard output, or into -o's CSV or workbook.
void exportNumbers(const Invocation& invocation, const MemoryFields& fields) {
    if (invocation.output.isEmpty()) {
        writeOut(numbersCsv(fields));
    } else if (isWorkbookPath(invocation.output)) {
        const std::string path = encoded(invocation.output);
        std::string bytes;
        try {
            // The positions number cells, the lists' names and the numbers text cells.
            bytes = workbookBytes(numberRows(fields), {1});
        } catch (const AppError& error) {
            // Adds the path to an error from building the workbook. The write stays outside this
            // try, so the failure writeCarefully throws keeps its own kind and error number.
            throw AppError(Failure{Failure::Kind::FileWrite, path, 0, true, error.what()});
        }
        writeCarefully(path, bytes);
    } else {
        writeCarefully(encoded(invocation.output), numbersCsv(fields));
    }
}

// Counts from position 1 up to the first empty one: with 1, 2 and 4 filled the result is 2. The
// length is tested first, so no field past the end of the chain is asked for.
int filledPositions(const FieldAccess& fields, const NamedNumberList& list) {
    int filled = 0;
    while (filled < list.chain->length && !fields.text(list.chain->fieldName(filled + 1)).empty()) {
        ++filled;
    }
    return filled;
}

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The spreadsheet's numbers into their lists, each told in a summary line;
// nothing changed when any row is refused (unless --skip-bad), a list would
// hold more than it takes, or nothing would be left in a list (unless
// --allow-empty).
void importInto(const Invocation& invocation, MemoryFields& fields) {
    const std::string path = encoded(invocation.importPath);
    // Tested before the spreadsheet is read, so a mistyped --list ends with the usage status;
    // importNumbers would throw a plain AppError for it.
    if (!invocation.list.isEmpty() && findNumberList(invocation.list.toStdString()) == nullptr) {
        throw CommandFailure(ExitCode::Usage, "There is no list '" + invocation.list.toStdString() +
                                                  "'; the lists are " + numberListNames());
    }
    NumberImportRules rules{
        invocation.list.isEmpty() ? std::nullopt : std::optional(invocation.list.toStdString()),
        invocation.column.isEmpty() ? std::nullopt : std::optional(invocation.column.toStdString()),
        PhoneRegion(invocation.region.toStdString())};
    NumberImport imported;
    try {
        imported = importNumbers(readTable(invocation.importPath, {invocation.separator}), rules);
    } catch (const AppError& error) {
        // A failed read goes on unchanged with its kind; other errors get the path put before
        // their text.
        if (error.failure().kind == Failure::Kind::FileRead) {
            throw;
        }
        throw AppError(path + ": " + error.what());
    }
    const std::string at = path + ", line ";
    // All refused rows are told before the decision to stop, so one run shows everything to
    // correct. With --skip-bad the same lines still appear.
    for (const RefusedRow& row : imported.refused) {
        report(at + std::to_string(row.line) + ": " + row.why);
    }
    if (!imported.refused.empty() && !invocation.skipBad) {
        throw AppError("Nothing written: " + counted(imported.refused.size(), "row", "rows") +
                       " cannot be taken (--skip-bad leaves them out)");
    }
    // Every list is checked before the first is replaced, so a list that is too long cannot leave
    // an earlier one already changed. Exactly as many numbers as the chain's length still fit.
    for (const ImportedList& list : imported.lists) {
        if (list.numbers.size() > static_cast<std::size_t>(list.list->chain->length)) {
            throw AppError(path + " holds " + std::to_string(list.numbers.size()) + " numbers; " +
                           list.list->name + " takes " + std::to_string(list.list->chain->length));
        }
        if (list.numbers.empty() && !invocation.allowEmpty) {
            throw AppError(path + " holds no number for " + list.list->name +
                           "; nothing written (--allow-empty empties the list)");
        }
    }
    // Catches a result with no lists at all, for which the loop above has nothing to check: a file
    // with a "list" column, say, whose rows were all left out.
    if (!imported.anyNumber() && !invocation.allowEmpty) {
        throw AppError(path + " holds no number; nothing written (--allow-empty allows it)");
    }
    for (const RestoredNumber& number : imported.restored) {
        writeErr(at + std::to_string(number.line) + ": " + number.cell + " read as " +
                 number.number + "\n");
    }
    for (const ImportedList& list : imported.lists) {
        // Read before replaceNumbers overwrites the fields; afterwards the old count would be
        // lost.
        const int was = filledPositions(fields, *list.list);
        replaceNumbers(fields, *list.list, list.numbers);
        writeErr(list.list->name + ": " + counted(list.numbers.size(), "number", "numbers") +
                 ", was " + std::to_string(was) +
                 (list.restored > 0 ? "; " + std::to_string(list.restored) + " restored" : "") +
                 "\n");
    }
}

} // namespace

void numbersCommand(const Invocation& invocation) {
    const std::string path = configurationPath(invocation);
    MemoryFields fields;
    if (const OpenedFile file = openConfiguration(fields, path); file.notice) {
        report(*file.notice);
    }
    if (invocation.importPath.isEmpty()) {
        exportNumbers(invocation, fields);
        return;
    }
    // QFileInfo compares the files and not the spelling of their paths, so -o ./a.kst counts as
    // a.kst itself.
    const bool intoItself =
        invocation.output.isEmpty() || QFileInfo(invocation.output) == QFileInfo(invocation.file);
    const std::string target = intoItself ? path : encoded(invocation.output);
    // Before anything is imported or kept beside it: a file whose earlier
    // Save was cut short is not saved over.
    refuseLeftBackup(target, defaultBackupFolder());
    importInto(invocation, fields);
    if (intoItself) {
        // The previous text kept beside it, as editors keep it.
        writeCarefully(path + "~", readFileBytes(path));
    }
    // With -o naming another file, the configuration that was opened stays unchanged and no "~"
    // copy is made.
    saveConfiguration(fields, target);
}
