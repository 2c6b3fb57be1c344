#pragma once

#include "core/builder.h"
#include "core/image.h"
#include "core/memoryfields.h"
#include "core/sendframe.h"

#include <string>

class IniDocument;

// A configuration file opened as the window's Open does, into fields that
// start as a freshly started window's and run the same chain rules, so the
// image built from them is the one the window's Send builds.
class OpenedConfiguration {
public:
    // `path` in the file system's encoding; AppError "Unable to read <path>
    // (<the system's reason>)".
    explicit OpenedConfiguration(const std::string& path);

    // A configuration file's text, as the archive keeps it.
    static OpenedConfiguration ofText(std::string bytes);

    // Every value the build refuses, in the order it meets them, then every
    // one the dialer would get otherwise than the file holds it.
    const std::vector<Finding>& findings() const { return findings_; }

    // Send's build: every record, the clock record from `clock`. A value that
    // cannot be converted or that the dialer cannot hold raises the builder's
    // AppError.
    void build(ImageTable& table, const Clock& clock) const;

    const FieldAccess& fields() const { return fields_; }

    // The file's text as Save of these fields over it would write it.
    const std::string& savedText() const { return savedText_; }

private:
    OpenedConfiguration() = default;
    void take(IniDocument document);

    MemoryFields fields_;
    std::vector<Finding> findings_;
    std::string savedText_;
};

struct Invocation;

// The command's configuration file, opened, with each finding said on a line
// of its own on standard error after the file's name ("full.kst: Output 1,
// relay time in seconds (SpinCASRELE1): ..."). When the build refuses any
// value, the command ends after all of them are said: a file or build error.
// check and describe go on to warn of each phone number that cannot be dialled
// in the invocation's region, which the dialer takes all the same.
OpenedConfiguration checkedConfiguration(const Invocation& invocation);

// The findings of phone numbers that cannot be dialled in `region`, in the
// order of the lists and their positions.
std::vector<Finding> impossibleNumbers(const FieldAccess& fields, const std::string& region);
