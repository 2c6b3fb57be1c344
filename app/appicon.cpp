#include "app/appicon.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

void setApplicationIcon() {
    QIcon icon;
    for (const int size : {48, 128}) {
        // Read as PNG by name: a reader left to find the format itself loads
        // every image format plugin to ask whether it reads the file.
        QImageReader reader(QStringLiteral(":/icons/" TARVIK_APP_ID "-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));
}
