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

namespace {

bool hasBackground(const QWidget& widget, const QColor& colour) {
    const QPalette& palette = widget.palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (palette.color(group, QPalette::Base) != colour) {
            return false;
        }
    }
    return true;
}

} // namespace

void setBackground(QWidget& widget, const QColor& colour) {
    // A new palette spreads through the widget and repaints it: set only where
    // the colour changes.
    if (hasBackground(widget, colour)) {
        return;
    }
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
