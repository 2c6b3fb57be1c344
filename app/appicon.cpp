/*
 * Builds the window icon from the 48 and 128 pixel resource pictures through an engine that the
 * QIcon owns, then sets the desktop file name.
 */
#include "app/appicon.h"
#include "app/pngiconengine.h"

#include <QApplication>
#include <QIcon>

#include <utility>

void setApplicationIcon() {
    QList<PngIconEngine::File> files;
    for (const int size : {48, 128}) {
        files.append({QStringLiteral(":/icons/" TARVIK_APP_ID "-%1.png").arg(size), QSize(size, size)});
    }
    QApplication::setWindowIcon(QIcon(new PngIconEngine(std::move(files))));
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));
}
