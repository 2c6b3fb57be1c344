#include "app/pngiconengine.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <utility>

namespace {

int area(const QSize& size) {
    return size.width() * size.height();
}

// The size a picture of `picture`'s size is drawn at for a request of
// `size`: its own, or scaled down to fit.
QSize fitted(QSize picture, const QSize& size) {
    if (!picture.isNull() && (picture.width() > size.width() || picture.height() > size.height())) {
        picture.scale(size, Qt::KeepAspectRatio);
    }
    return picture;
}

// Read as PNG, which the files are: a reader left to find the format would
// load every image format plugin to ask it first.
QPixmap readPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

PngIconEngine::PngIconEngine(QList<File> files) : files_(std::move(files)) {}

// The smallest file at least as large as the request, else the largest.
const PngIconEngine::File* PngIconEngine::bestFile(const QSize& size) const {
    const File* best = nullptr;
    for (const File& file : files_) {
        const int a = best != nullptr ? area(best->size) : 0;
        const int b = area(file.size);
        if (best == nullptr || (std::min(a, b) >= area(size) ? b < a : b > a)) {
            best = &file;
        }
    }
    return best;
}

void PngIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                          QIcon::State state) {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QSize PngIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    const File* file = bestFile(size);
    return file != nullptr ? fitted(file->size, size) : QSize();
}

QPixmap PngIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

// The files are drawn at one pixel per device pixel, whatever the scale.
QPixmap PngIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) {
    const File* file = bestFile(size);
    if (file == nullptr) {
        return {};
    }
    QPixmap picture = readPng(file->path);
    const QSize drawn = fitted(picture.size(), size);
    if (picture.size() != drawn) {
        picture = picture.scaled(drawn, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (mode == QIcon::Normal || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return picture;
    }
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, picture, &option);
    return generated.isNull() ? picture : generated;
}

// The files are the icon's Normal pictures; the other modes and states are
// drawn from them.
QList<QSize> PngIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    QList<QSize> sizes;
    if (mode == QIcon::Normal && state == QIcon::Off) {
        for (const File& file : files_) {
            sizes << file.size;
        }
    }
    return sizes;
}

QString PngIconEngine::key() const {
    return QStringLiteral("PngIconEngine");
}

QIconEngine* PngIconEngine::clone() const {
    return new PngIconEngine(files_);
}

bool PngIconEngine::isNull() {
    return std::none_of(files_.cbegin(), files_.cend(),
                        [](const File& file) { return QFile::exists(file.path); });
}
