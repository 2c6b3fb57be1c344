#include "configuration.h"

#include "store/configfile.h"

#include <QCryptographicHash>

OpenedConfiguration::OpenedConfiguration(const std::string& path) {
    openConfiguration(fields_, path);
}

void OpenedConfiguration::build(ImageTable& table, const Clock& clock) const {
    ImageBuilder(clock).fill(fields_, table);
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
