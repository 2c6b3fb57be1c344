#include "colours.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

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

namespace {

constexpr double ReadableContrast = 4.5;

double relativeLuminance(const QColor& colour) {
    auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// Gives a widget's text its colour, now and whenever the application's
// palette changes: readable on a fixed background, or the system's own.
class TextColourKeeper : public QObject {
public:
    TextColourKeeper(QWidget& widget, std::optional<QColor> background)
        : QObject(&widget), widget_(widget), background_(background) {
        widget.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::ApplicationPaletteChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        const QColor system = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
        const QColor text = background_ ? readableText(*background_, system) : system;
        QPalette palette = widget_.palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText, text);
        }
        widget_.setPalette(palette);
    }

    QWidget& widget_;
    std::optional<QColor> background_;
};

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableText(const QColor& background, const QColor& systemText) {
    return contrastRatio(background, systemText) >= ReadableContrast ? systemText
                                                                     : QColor(Qt::black);
}

void setAreaColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
    new TextColourKeeper(widget, colour);
}

void keepSystemText(QWidget& widget) {
    new TextColourKeeper(widget, std::nullopt);
}
