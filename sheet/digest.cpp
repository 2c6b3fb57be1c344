/*
 * Hashes the frames' bytes in order, leaving out the last frame, and gives 64 lowercase
 * hexadecimal digits.
 */
#include "digest.h"

#include "core/sendframe.h"

#include <QCryptographicHash>

std::string configurationDigest(const ImageTable& table) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::vector<FrameBytes> frames = framesOf(table);
    // Stops one short of the end, so there must be at least one frame.
    for (auto frame = frames.begin(); frame + 1 != frames.end(); ++frame) {
        hash.addData(QByteArrayView(frame->data(), static_cast<qsizetype>(frame->size())));
    }
    return hash.result().toHex().toStdString();
}
