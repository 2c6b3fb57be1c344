/*
 * Moves the dialer's fields to and from the configuration file, with one ordered key list behind
 * reading, writing and comparing. The list is built once from the steps and the field catalogue,
 * and gives each field its section and stored form. Values are collected in the same order, so a
 * value and its key share an index. Saving first refuses files that must not be replaced, then
 * writes and turns a failed outcome into an AppError; opening reads the whole file before it
 * changes a field.
 */
#include "configfile.h"

#include "core/error.h"
#include "core/memoryfields.h"
#include "filereplace.h"

#include <algorithm>
#include <cerrno>

namespace {

// One step of Save and Open: a section and the family of fields it holds,
// all numbers of it or one.
struct Step {
    std::string_view section;
    std::string_view family;
    int number = 0; // 0 for every input or output
};

// The order here is the order in the file and the order in which Open sets the fields. A section
// may come up twice, as TCZSSMS does, and one family may be split by number between sections, as
// the relay times are.
const Step Steps[] = {
    {"TCV", prefix::SmsNumbers},         {"SMSV", prefix::ActivationText},
    {"SMSNV", prefix::DeactivationText}, {"SMSZAP", prefix::OutputOnText},
    {"SMSVYP", prefix::OutputOffText},   {"DTMFZAP", prefix::DtmfOn},
    {"DTMFVYP", prefix::DtmfOff},        {"TCZSSMS", prefix::StatusNumbers},
    {"POV", prefix::RingingNumbers},     {"PZS", prefix::SoundNumbers},
    {"TCZSSMS", IntervalField},          {"TCZSSMS", HourField},
    {"CASRELE1", prefix::RelayTime, 1},  {"CASRELE2", prefix::RelayTime, 2},
    {"AKT-DEAKT", prefix::Polarity},
};

ValueForm formOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Choice:
        return ValueForm::Index;
    case FieldKind::Polarity:
        return ValueForm::Flag;
    default:
        return ValueForm::Text;
    }
}

std::vector<ConfigurationKey> makeKeys() {
    std::vector<ConfigurationKey> keys;
    for (const Step& step : Steps) {
        for (const Field& field : fieldCatalogue()) {
            // A field belongs to the step's family when the name built from that family and the
            // field's own number and position is the field's name. With step.number 2, only fields
            // of number 2 are then taken.
            const bool ofFamily =
                fieldName(step.family, field.number, field.position) == field.name;
            if (ofFamily && (step.number == 0 || step.number == field.number)) {
                // The key points to the catalogue's own field and does not copy it, so the
                // catalogue has to stay in place as long as the keys are used.
                keys.push_back({step.section, &field, formOf(field.kind)});
            }
        }
    }
    return keys;
}

} // namespace

const std::vector<ConfigurationKey>& configurationKeys() {
    static const std::vector<ConfigurationKey> keys = makeKeys();
    return keys;
}

std::vector<std::string> configurationValues(const FieldAccess& fields) {
    std::vector<std::string> values;
    values.reserve(configurationKeys().size());
    for (const ConfigurationKey& key : configurationKeys()) {
        const std::string& name = key.field->name;
        // Each form has to add exactly one value. A key left out would shift all later values
        // against their keys, and writeConfiguration would store them under the wrong names.
        switch (key.form) {
        case ValueForm::Text:
            values.push_back(fields.text(name));
            break;
        case ValueForm::Index:
            values.push_back(IniDocument::indexText(fields.choicePosition(name)));
            break;
        case ValueForm::Flag:
            values.push_back(IniDocument::flagText(fields.flag(name)));
            break;
        }
    }
    return values;
}

void writeConfiguration(const FieldAccess& fields, IniDocument& ini) {
    const std::vector<std::string> values = configurationValues(fields);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ConfigurationKey& key = configurationKeys()[i];
        ini.writeText(key.section, key.field->name, values[i]);
    }
}

// `file` is taken by value, so the keys are written into this function's own document and one the
// caller copied in stays as it was.
std::string savedText(const FieldAccess& fields, IniDocument file) {
    writeConfiguration(fields, file);
    return std::move(file).bytes();
}

// The fields are held by reference and must outlive this object. The values to compare with come
// from a fresh MemoryFields, so differs() can be true right away if `fields` was already changed.
SavedConfiguration::SavedConfiguration(const FieldAccess& fields)
    : fields_(fields), values_(configurationValues(MemoryFields())) {}

void SavedConfiguration::taken(std::string path) {
    values_ = configurationValues(fields_);
    path_ = std::move(path);
}

bool SavedConfiguration::differs() const {
    // Values are compared, not changes counted: a field changed and then set back makes no
    // difference.
    return configurationValues(fields_) != values_;
}

void readConfiguration(const IniDocument& ini, FieldAccess& fields) {
    // Setting one field may change others through the chain rules. A field whose key comes later
    // still gets its own key's value applied after that, so changing the key order can change what
    // an Open results in.
    for (const ConfigurationKey& key : configurationKeys()) {
        const std::string& name = key.field->name;
        switch (key.form) {
        case ValueForm::Text:
            fields.setText(name, ini.readText(key.section, name, ""));
            break;
        case ValueForm::Index:
            fields.setChoicePosition(name, ini.readIndex(key.section, name, 0));
            break;
        case ValueForm::Flag:
            fields.setFlag(name, ini.readFlag(key.section, name, false));
            break;
        }
    }
}

void saveConfiguration(const FieldAccess& fields, const std::string& path,
                       const SaveOptions& options) {
    IniFile file(path);
    // A file whose content cannot be read cannot be kept beside the keys, and
    // a read-only file is not replaced behind its back.
    if (file.status() == FileContent::Status::TooLarge) {
        // EFBIG is filled in by hand and the last value asks for the reason to be told, which
        // gives the message its "(File too large)".
        throw AppError(Failure{Failure::Kind::FileWrite, path, EFBIG, true});
    }
    if (file.status() == FileContent::Status::Unreadable || !isWritableFile(path)) {
        throw AppError(Failure{Failure::Kind::FileWrite, path});
    }
    // This has to come before close, which does the writing; afterwards the torn file would
    // already be replaced.
    refuseLeftBackup(path, options.backupFolder);
    writeConfiguration(fields, file.document());
    throwIfNotSaved(path, file.close(options));
}

void saveConfigurationText(const std::string& path, std::string_view text,
                           const SaveOptions& options) {
    // The text replaces the file without its old content being parsed or merged, so unlike
    // saveConfiguration this has no check of that content.
    if (!isWritableFile(path)) {
        throw AppError(Failure{Failure::Kind::FileWrite, path});
    }
    refuseLeftBackup(path, options.backupFolder);
    throwIfNotSaved(path, saveFile(path, text, options));
}

void throwIfNotSaved(const std::string& path, const WriteOutcome& outcome) {
    if (!outcome) {
        const bool busy = outcome.status == WriteOutcome::Status::Busy;
        // The system's reason is told when the disk is full.
        const bool full = outcome.error == ENOSPC || outcome.error == EDQUOT;
        // The error number goes along in every case, but `full` decides whether the message tells
        // it: ENOSPC is told, EACCES is not.
        Failure failure{busy ? Failure::Kind::FileBusy : Failure::Kind::FileWrite, path,
                        outcome.error, full};
        if (outcome.backupFolder) {
            // Whatever the reason, it is the backup folder's and its disk's.
            failure.kind = Failure::Kind::BackupWrite;
            failure.text = *outcome.backupFolder;
            failure.place = mountPointOf(*outcome.backupFolder);
        }
        throw AppError(failure);
    }
}

void refuseLeftBackup(const std::string& path, const std::string& backupFolder) {
    // Torn, with its previous text elsewhere: saved over, it would be the
    // starting point of what is kept.
    if (const std::optional<LeftBackup> left = findLeftBackup(backupFolder, path)) {
        throw AppError(Failure{Failure::Kind::BackupLeft, path, 0, false, left->kept});
    }
}

OpenedFile openConfiguration(FieldAccess& fields, const std::string& path,
                             const std::string& backupFolder) {
    IniDocument document(readFileBytes(path));
    readConfiguration(document, fields);
    // A backup left behind stops a Save but not an Open: the fields are already set here, and the
    // caller only gets a notice to show.
    const std::optional<LeftBackup> left = findLeftBackup(backupFolder, path);
    return {std::move(document), left ? std::optional(noticeOf(*left)) : std::nullopt};
}

std::string storedText(const IniDocument& ini, const Field& field) {
    const auto& keys = configurationKeys();
    // The search compares addresses, not names, so `field` must be the catalogue's own object; a
    // copy of it finds no key and gives the empty text.
    const auto key = std::ranges::find(keys, &field, &ConfigurationKey::field);
    return key == keys.end() ? std::string() : ini.readText(key->section, field.name, "");
}
