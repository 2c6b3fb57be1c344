#include "app/appicon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

#include <gtest/gtest.h>

// The icon's pictures are built into the program: a wrong resource path gives
// an empty icon without any error.
TEST(ApplicationIcon, WindowsGetBothPicturesOfTheInstalledIcon) {
    setApplicationIcon();
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
    EXPECT_TRUE(sizes.contains(QSize(128, 128)));
    EXPECT_FALSE(icon.pixmap(48).isNull());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("sk.kestrin.TarvikProgrammer"));
}

// The pictures are PNG files: reading them asks no image format plugin, which
// would be loaded into the program only to answer that it reads no PNG.
TEST(ApplicationIcon, LoadsNoImageFormatPlugin) {
    setApplicationIcon();
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("/imageformats/"));
}
