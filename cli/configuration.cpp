#include "configuration.h"

#include "commandline.h"
#include "terminal.h"

#include "core/describe.h"
#include "core/misreads.h"
#include "store/configfile.h"

#include <QCryptographicHash>

OpenedConfiguration::OpenedConfiguration(const std::string& path) {
    const OpenedFile file = openConfiguration(fields_, path);
    if (file.notice) {
        report(*file.notice);
    }
    findings_ = checkConfiguration(
        fields_, [&](const Field& field) { return storedText(file.document, field); });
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
    return configuration;
}

void OpenedConfiguration::build(ImageTable& table, const Clock& clock) const {
    ImageBuilder(clock).fill(fields_, table);
}

std::vector<FrameBytes> framesOf(const ImageTable& table) {
    std::vector<FrameBytes> frames;
    SendFrame frame;
    for (int n = ImageTable::First; n <= ImageTable::Last; ++n) {
        frame.load(table.at(n));
        frames.push_back(frame.bytes());
    }
    return frames;
}

std::string hexText(const FrameBytes& frame) {
    std::string text;
    for (const std::uint8_t byte : frame) {
        text += twoHexDigits(byte);
    }
    return text;
}

std::string configurationDigest(const ImageTable& table) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::vector<FrameBytes> frames = framesOf(table);
    for (auto frame = frames.begin(); frame + 1 != frames.end(); ++frame) {
        hash.addData(QByteArrayView(frame->data(), static_cast<qsizetype>(frame->size())));
    }
    return hash.result().toHex().toStdString();
}
