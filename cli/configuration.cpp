/*
 * Opens a configuration into memory fields, judges its values and builds the image from them. Both
 * ways in, from a path and from text, end in take, which derives the findings and the saved text
 * while the document is at hand; afterwards only the fields, findings and text are kept.
 * checkedConfiguration adds the command line's reporting and must come before build where refusals
 * are to be listed together, since build itself does not look at the findings.
 */
#include "configuration.h"

#include "commandline.h"
#include "terminal.h"

#include "core/error.h"
#include "core/misreads.h"
#include "phone/phonenumbers.h"
#include "store/configfile.h"
#include "store/numberlist.h"

OpenedConfiguration::OpenedConfiguration(const std::string& path) {
    try {
        OpenedFile file = openConfiguration(fields_, path);
        if (file.notice) {
            report(*file.notice);
        }
        take(std::move(file.document));
    } catch (const AppError& error) {
        // The window's message, and on the command line the system's reason.
        if (error.failure().kind != Failure::Kind::FileRead) {
            // Other failures keep their own wording; only an unreadable file gains the system's
            // reason.
            throw;
        }
        Failure failure = error.failure();
        failure.saysReason = true;
        throw AppError(failure);
    }
}

OpenedConfiguration OpenedConfiguration::ofText(std::string bytes) {
    OpenedConfiguration configuration;
    IniDocument document(std::move(bytes));
    readConfiguration(document, configuration.fields_);
    configuration.take(std::move(document));
    return configuration;
}

void OpenedConfiguration::take(IniDocument document) {
    // This must come before the move below: the lambda reads the stored text from the document,
    // which is given away there. The leading :: picks the free function over the member of the
    // same name.
    findings_ = checkConfiguration(fields_,
                                   [&](const Field& field) { return storedText(document, field); });
    savedText_ = ::savedText(fields_, std::move(document));
}

OpenedConfiguration checkedConfiguration(const Invocation& invocation) {
    OpenedConfiguration configuration(configurationPath(invocation));
    const std::string file = invocation.file.toStdString();
    bool refused = false;
    // The loop does not stop at the first refusal, so one run shows everything there is to
    // correct. The empty message of the failure keeps runCommand from adding another line.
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
        // Positions count from 1 up to and including the chain's length, and findField must know
        // the name made for each of them, as its result is used directly.
        for (int position = 1; position <= list.chain->length; ++position) {
            const Field& field = *findField(list.chain->fieldName(position));
            const std::string number = fields.text(field.name);
            // An empty position is no number and draws no finding. The kind is Misread, not
            // Refused, so an impossible number does not stop the build.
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
