#include "app/appicon.h"

#include <QApplication>
#include <QIcon>

void setApplicationIcon() {
    QIcon icon;
    for (const int size : {48, 128}) {
        icon.addFile(QStringLiteral(":/icons/" TARVIK_APP_ID "-%1.png").arg(size),
                     QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));
}
