#include "app/appicon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString picture48 = QStringLiteral(":/icons/sk.kestrin.TarvikProgrammer-48.png");
const QString picture128 = QStringLiteral(":/icons/sk.kestrin.TarvikProgrammer-128.png");

QImage readPicture(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The pixels as the window system receives them.
QImage pixelsOf(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The icon painted into a transparent picture of the given size.
QImage paintedAt(const QIcon& icon, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

QIcon applicationIcon() {
    setApplicationIcon();
    return QApplication::windowIcon();
}

// The icon Qt builds of the same two pictures when they are added to it.
QIcon iconHoldingThePictures() {
    QIcon icon;
    for (const QString& path : {picture48, picture128}) {
        icon.addPixmap(QPixmap::fromImage(readPicture(path)));
    }
    return icon;
}

} // namespace

// The icon's pictures are built into the program: a wrong resource path gives
// an empty icon without any error.
TEST(ApplicationIcon, WindowsGetBothPicturesOfTheInstalledIcon) {
    const QIcon icon = applicationIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(128, 128)}));
    EXPECT_EQ(pixelsOf(icon.pixmap(48)), pixelsOf(QPixmap::fromImage(readPicture(picture48))));
    EXPECT_EQ(pixelsOf(icon.pixmap(128)), pixelsOf(QPixmap::fromImage(readPicture(picture128))));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("sk.kestrin.TarvikProgrammer"));
}

// Every size, mode and state is drawn as an icon holding the two pictures
// draws it: the nearest picture, the larger preferred, scaled down to fit.
TEST(ApplicationIcon, DrawsEveryRequestAsAnIconHoldingThePictures) {
    const QIcon icon = applicationIcon();
    const QIcon reference = iconHoldingThePictures();
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QIcon::Mode mode :
             {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            EXPECT_EQ(icon.availableSizes(mode, state), reference.availableSizes(mode, state));
            for (const QSize size : {QSize(16, 16), QSize(47, 47), QSize(48, 48), QSize(64, 64),
                                     QSize(128, 128), QSize(200, 200), QSize(100, 40)}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", state " << state << ", "
                                                << size.width() << "x" << size.height());
                EXPECT_EQ(icon.actualSize(size, mode, state),
                          reference.actualSize(size, mode, state));
                EXPECT_EQ(pixelsOf(icon.pixmap(size, mode, state)),
                          pixelsOf(reference.pixmap(size, mode, state)));
            }
        }
    }
    for (const QSize size : {QSize(48, 48), QSize(64, 64), QSize(100, 40)}) {
        EXPECT_EQ(paintedAt(icon, size), paintedAt(reference, size));
    }
    EXPECT_EQ(icon.pixmap(64).size(), QSize(64, 64));
}

// The pictures are PNG files: reading them asks no image format plugin, which
// would be loaded into the program only to answer that it reads no PNG.
TEST(ApplicationIcon, LoadsNoImageFormatPlugin) {
    const QIcon icon = applicationIcon();
    for (const QSize& size : icon.availableSizes()) {
        ASSERT_FALSE(icon.pixmap(size).isNull());
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("/imageformats/")) << mapped.toStdString();
}
