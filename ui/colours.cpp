#include "colours.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

QColor windowColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor buttonFaceColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

namespace {

constexpr double ReadableContrast = 4.5;
// What sets a control's state apart from another's (WCAG's non-text contrast).
constexpr double NonTextContrast = 3;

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

QColor greyedColour() {
    return nearestReadable(buttonFaceColour(), windowColour(), NonTextContrast);
}

void setBackground(QWidget& widget, const QColor& colour) {
    // A new palette spreads through the widget and repaints it: set only where
    // the colour changes.
    if (hasBackground(widget, colour)) {
        return;
    }
    widget.setPalette(withBackground(widget.palette(), colour));
    followThemeWithBackground(widget, colour);
}

namespace {

// Which of the system's colours a field's background is, for a change of
// the application's palette.
constexpr char BackgroundProperty[] = "tarvikBackground";
enum class Background { Window = 1, Greyed = 2 };

// Gives the fields the window colour or the greyed colour of the new palette
// when the application's palette changes; the change is told to the
// application, not to a widget with a palette of its own.
class BackgroundFollower : public QObject {
public:
    explicit BackgroundFollower(QObject* application) : QObject(application) {
        application->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::ApplicationPaletteChange) {
            return false;
        }
        for (QWidget* widget : QApplication::allWidgets()) {
            const QVariant kind = widget->property(BackgroundProperty);
            if (kind.isValid()) {
                const QColor colour = kind.toInt() == static_cast<int>(Background::Window)
                                          ? windowColour()
                                          : greyedColour();
                widget->setPalette(withBackground(widget->palette(), colour));
            }
        }
        return false;
    }
};

} // namespace

void followThemeWithBackground(QWidget& widget, const QColor& colour) {
    static const QPointer<BackgroundFollower> follower =
        new BackgroundFollower(QCoreApplication::instance());
    if (colour == windowColour()) {
        widget.setProperty(BackgroundProperty, static_cast<int>(Background::Window));
    } else if (colour == greyedColour()) {
        widget.setProperty(BackgroundProperty, static_cast<int>(Background::Greyed));
    }
}

QPalette withBackground(QPalette palette, const QColor& colour) {
    palette.setColor(QPalette::Base, colour);
    const QColor text =
        nearestReadable(QApplication::palette().color(QPalette::Active, QPalette::Text), colour);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, text);
    }
    return palette;
}

QColor background(const QWidget& widget) {
    return widget.palette().color(QPalette::Active, QPalette::Base);
}

namespace {

double relativeLuminance(const QColor& colour) {
    auto linear = [](float channel) {
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// Gives a widget's text colour `role` its colour, now and whenever the
// application's palette changes. The change is told to the application and
// to the windows, not to a widget inside a window that has a palette of its
// own: the keeper hears it from the application.
class TextColourKeeper : public QObject {
public:
    TextColourKeeper(QWidget& widget, QPalette::ColorRole role, std::function<QColor()> colour)
        : QObject(&widget), widget_(widget), role_(role), colour_(std::move(colour)) {
        QCoreApplication::instance()->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() &&
            event->type() == QEvent::ApplicationPaletteChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        const QColor text = colour_();
        QPalette palette = widget_.palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, role_, text);
        }
        widget_.setPalette(palette);
    }

    QWidget& widget_;
    QPalette::ColorRole role_;
    std::function<QColor()> colour_;
};

QColor systemText() {
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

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
    new TextColourKeeper(widget, QPalette::WindowText,
                         [colour] { return readableText(colour, systemText()); });
}

void keepSystemText(QWidget& widget) {
    new TextColourKeeper(widget, QPalette::WindowText, systemText);
}

QColor nearestReadable(const QColor& wanted, const QColor& background, double ratio) {
    if (contrastRatio(wanted, background) >= ratio) {
        return wanted;
    }
    const bool lighter =
        contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background);
    const QColor hsl = wanted.toHsl();
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255;
         lightness += lighter ? 1 : -1) {
        const QColor candidate =
            QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
        if (contrastRatio(candidate, background) >= ratio) {
            return candidate;
        }
    }
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

void keepReadableText(QWidget& widget, QPalette::ColorRole role, const QColor& wanted,
                      QPalette::ColorRole face) {
    new TextColourKeeper(widget, role, [wanted, face] {
        // The style shades a face, a button's lighter to the top: the text
        // reads on its shade nearest to the text's own lightness.
        const QColor colour = QApplication::palette().color(QPalette::Active, face);
        const bool dark = contrastRatio(Qt::white, colour) >= contrastRatio(Qt::black, colour);
        return nearestReadable(wanted, dark ? colour.lighter(140) : colour.darker(110));
    });
}
