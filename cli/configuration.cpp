#include "configuration.h"

#include "store/configfile.h"

#include <QCryptographicHash>

OpenedConfiguration::OpenedConfiguration(const std::string& path) {
    openConfiguration(fields_, path);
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
    const QByteArray bytes(reinterpret_cast<const char*>(frame.data()),
                           static_cast<qsizetype>(frame.size()));
    return bytes.toHex().toUpper().toStdString();
}

std::string configurationDigest(const ImageTable& table) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::vector<FrameBytes> frames = framesOf(table);
    for (auto frame = frames.begin(); frame + 1 != frames.end(); ++frame) {
        hash.addData(QByteArrayView(frame->data(), static_cast<qsizetype>(frame->size())));
    }
    return hash.result().toHex().toStdString();
}
