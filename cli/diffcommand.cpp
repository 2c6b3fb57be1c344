/*
 * Compares two configurations, either by the images built from them or, with storedValues, by the
 * values their files hold. Each way returns the lines to print and sets a flag for equality, from
 * which diffCommand takes the exit status. Because status 1 already means "different", failures to
 * read or build a file are turned into Usage, status 2, so a script can tell them apart.
 */
#include "diffcommand.h"

#include "configuration.h"
#include "terminal.h"

#include "core/codepage.h"
#include "core/compare.h"
#include "core/describe.h"
#include "sheet/digest.h"
#include "store/configfile.h"
#include "store/filereplace.h"

#include <QFile>

namespace {

// Both images are built at one time, so their clock records agree. A value
// the build refuses is said as check says it, after the file's name.
ImageTable imageOf(const QString& file) {
    const OpenedConfiguration configuration(QFile::encodeName(file).toStdString());
    bool refused = false;
    for (const Finding& finding : configuration.findings()) {
        // Only refusals are said here; values that the dialer would merely get otherwise than
        // stored are passed over.
        if (finding.kind == Finding::Kind::Refused) {
            writeErr(file.toStdString() + ": " + finding.text() + "\n");
            refused = true;
        }
    }
    if (refused) {
        throw CommandFailure(ExitCode::Usage, "");
    }
    ImageTable table;
    configuration.build(table, [] { return LocalTime{2000, 1, 1, 0, 0}; });
    return table;
}

std::vector<std::string> imageDifferences(const Invocation& invocation, bool& same) {
    // The first file is built completely before the second is opened, so if it has refused values,
    // those of the second are not said in that run.
    const ImageTable before = imageOf(invocation.file);
    const ImageTable after = imageOf(invocation.otherFile);
    // Equality is decided by the digests of the images, not by whether any described line differs.
    same = configurationDigest(before) == configurationDigest(after);
    const CodePage page = shownCodePage(invocation);
    return describedDifferences(describedImage(before, page), describedImage(after, page));
}

IniDocument storedDocument(const QString& file) {
    const std::string path = QFile::encodeName(file).toStdString();
    IniDocument document(readFileBytes(path));
    // A backup left for this path is only reported; the comparison still uses the bytes just read
    // from the file itself.
    if (const std::optional<LeftBackup> left = findLeftBackup(defaultBackupFolder(), path)) {
        report(noticeOf(*left));
    }
    return document;
}

// Each key's value as the file stores it, read as Open reads it (names in
// any case, blanks and quotes stripped); a key that is absent reads "(none)".
std::vector<std::string> storedDifferences(const Invocation& invocation, bool& same) {
    const IniDocument before = storedDocument(invocation.file);
    const IniDocument after = storedDocument(invocation.otherFile);
    const CodePage page = shownCodePage(invocation);
    std::vector<std::string> lines;
    for (const ConfigurationKey& key : configurationKeys()) {
        // An absent key and one stored empty both become "", so they count as equal. Only the keys
        // of configurationKeys are compared; anything else in the files goes unnoticed.
        const std::string was = before.read(key.section, key.field->name).value_or("");
        const std::string is = after.read(key.section, key.field->name).value_or("");
        if (was != is) {
            lines.push_back(key.field->name + ": " +
                            changeText(shownText(was, page), shownText(is, page)));
        }
    }
    same = lines.empty();
    return lines;
}

} // namespace

ExitCode diffCommand(const Invocation& invocation) {
    bool same = false;
    std::vector<std::string> lines;
    try {
        // All lines are gathered before the first is written, so a failure with the second file
        // leaves no partial comparison on standard output.
        lines = invocation.storedValues ? storedDifferences(invocation, same)
                                        : imageDifferences(invocation, same);
    } catch (const CommandFailure&) {
        // Refused values were already said by imageOf, so its failure goes on unchanged with its
        // empty message.
        throw;
    } catch (const AppError& error) {
        // Left to runCommand, this error would end with FileError, which is 1 just like Different.
        throw CommandFailure(ExitCode::Usage, error.what());
    }
    for (const std::string& line : lines) {
        writeOut(line + "\n");
    }
    return same ? ExitCode::Success : ExitCode::Different;
}
