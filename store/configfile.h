#pragma once

#include "core/fieldaccess.h"
#include "core/fields.h"
#include "inifile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The configuration file ("*.kst"): every field of the dialer's configuration
// under its own name, in thirteen sections.

enum class ValueForm { Text, Index, Flag };

struct ConfigurationKey {
    std::string_view section;
    const Field* field;
    ValueForm form;
};

// The 188 keys in the order Save writes and Open reads them: the numbers of
// each list by position, then by input or output; the two choices go into the
// section of the status numbers after them.
const std::vector<ConfigurationKey>& configurationKeys();

// Every key's value as Save writes it, in key order: a text as the field holds
// it, a choice by position (-1 for none), a flag as "1" or "0".
std::vector<std::string> configurationValues(const FieldAccess& fields);

// Writes every key's value of configurationValues into its section.
void writeConfiguration(const FieldAccess& fields, IniDocument& ini);

// The text Save writes over a file that holds `file`: its keys written into
// it, everything else it holds kept. Opening the text gives the same fields,
// and saving them again the same text.
std::string savedText(const FieldAccess& fields, IniDocument file = IniDocument());

// What the fields held when they were last opened from or saved to a file
// (at first, every field's start value, whatever the fields hold by the time
// this is made), and that file's path.
class SavedConfiguration {
public:
    explicit SavedConfiguration(const FieldAccess& fields);

    // The fields now hold what `path` holds: after an Open or a Save.
    void taken(std::string path);
    // Whether any value Save would write differs from the one taken.
    bool differs() const;
    // Empty until a file is opened or saved.
    const std::string& path() const { return path_; }

private:
    const FieldAccess& fields_;
    std::vector<std::string> values_;
    std::string path_;
};

// Sets every field from its key, in key order, through the fields' ordinary
// change path, so the chain rules run as for typing. An absent key gives the
// empty text, position 0 or a flag not set.
void readConfiguration(const IniDocument& ini, FieldAccess& fields);

// Save: the file at `path` is replaced whole, everything it held beyond these
// keys kept, or left as it was with AppError "Unable to write to <path>"
// ("Unable to write to <path> (No space left on device)" on a full disk,
// "Unable to write to <path> (File too large)" for one larger than any
// configuration, MaxFileBytes), or
// "Another program is saving <path>; try again" when another writer of the
// file went on for longer than the wait. A file that an earlier Save in
// place left torn, its previous text kept in a backup (findLeftBackup), is
// not saved over: AppError of kind BackupLeft, naming the backup.
void saveConfiguration(const FieldAccess& fields, const std::string& path,
                       const SaveOptions& options = {});

// Save of a configuration file's whole text as it stands (one taken from the
// archive): refused and failing as saveConfiguration.
void saveConfigurationText(const std::string& path, std::string_view text,
                           const SaveOptions& options = {});

// Save's failure for what writing `path` came to: nothing when it was written.
void throwIfNotSaved(const std::string& path, const WriteOutcome& outcome);

// Save's refusal of a file with a backup left in `backupFolder`, for a
// command that writes beside it first.
void refuseLeftBackup(const std::string& path, const std::string& backupFolder);

// Open: a file that does not exist or cannot be read gives AppError
// "Unable to read <path>" (readFileBytes) and changes no field; any file
// that can be read is taken, one holding none of the keys reading as empty.
// Gives the document read, for a look at what the file holds, and the
// notice of a backup left for it in `backupFolder` (noticeOf).
struct OpenedFile {
    IniDocument document;
    std::optional<std::string> notice;
};
OpenedFile openConfiguration(FieldAccess& fields, const std::string& path,
                             const std::string& backupFolder = defaultBackupFolder());

// The text the field's key holds as Open reads it, before any rule runs on
// the field: empty for an absent key; for a choice, its position as stored.
std::string storedText(const IniDocument& ini, const Field& field);
