#include "colours.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

QColor windowColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor buttonFaceColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

void setBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);
    widget.setPalette(palette);
}

QColor background(const QWidget& widget) {
    return widget.palette().color(QPalette::Active, QPalette::Base);
}

void setAreaColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}
