#include "configuration.h"

#include "commandline.h"
#include "terminal.h"

#include "core/error.h"
#include "core/misreads.h"
#include "phone/phonenumbers.h"
#include "store/configfile.h"
#include "store/numberlist.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the file at `path` cannot be read, in the system's words; empty when
// it now can be.
std::string readFailureReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat info {};
    int code = 0;
    char byte = 0;
    if (::fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && ::read(fd, &byte, 1) < 0)) {
        code = errno;
    } else if (S_ISDIR(info.st_mode)) {
        code = EISDIR;
    }
    ::close(fd);
    if (code != 0) {
        return std::strerror(code);
    }
    return S_ISREG(info.st_mode) ? std::string() : "not a regular file";
}

} // namespace

OpenedConfiguration::OpenedConfiguration(const std::string& path) {
    try {
        const OpenedFile file = openConfiguration(fields_, path);
        if (file.notice) {
            report(*file.notice);
        }
        findings_ = checkConfiguration(
            fields_, [&](const Field& field) { return storedText(file.document, field); });
    } catch (const AppError& error) {
        // The window's message, and on the command line the system's reason.
        const std::string reason = readFailureReason(path);
        if (reason.empty()) {
            throw;
        }
        throw AppError(std::string(error.what()) + " (" + reason + ")");
    }
}

OpenedConfiguration checkedConfiguration(const Invocation& invocation) {
    OpenedConfiguration configuration(configurationPath(invocation));
    const std::string file = invocation.file.toStdString();
    bool refused = false;
    for (const Finding& finding : configuration.findings()) {
        writeErr(file + ": " + finding.text() + "\n");
        refused = refused || finding.kind == Finding::Kind::Refused;
    }
    if (refused) {
        throw CommandFailure(ExitCode::FileError, "");
    }
    if (invocation.command == Command::Check || invocation.command == Command::Describe) {
        for (const Finding& finding :
             impossibleNumbers(configuration.fields(), invocation.region.toStdString())) {
            writeErr(file + ": " + finding.text() + "\n");
        }
    }
    return configuration;
}

std::vector<Finding> impossibleNumbers(const FieldAccess& fields, const std::string& region) {
    const PhoneRegion judge(region);
    std::vector<Finding> findings;
    for (const NamedNumberList& list : namedNumberLists()) {
        for (int position = 1; position <= list.chain->length; ++position) {
            const Field& field = *findField(list.chain->fieldName(position));
            const std::string number = fields.text(field.name);
            if (!number.empty() && !judge.isPossible(number)) {
                findings.push_back({Finding::Kind::Misread, &field,
                                    "'" + number + "' cannot be a phone number in " + region,
                                    "the dialer takes it as it stands"});
            }
        }
    }
    return findings;
}

void OpenedConfiguration::build(ImageTable& table, const Clock& clock) const {
    ImageBuilder(clock).fill(fields_, table);
}
