#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The system colours a field's background takes: the window colour (clWindow)
// of a usable field, the button-face colour (clBtnFace) of an unusable or
// greyed one.
QColor windowColour();
QColor buttonFaceColour();

// The background of an unusable or greyed field: the button face where it
// stands out from the window colour by 3:1 at least (what sets a control's
// state apart), else the nearest colour of its hue that does.
QColor greyedColour();

// Sets a field's background; its text takes the system's text colour where
// that reads on it, else the nearest colour of the same hue that does.
void setBackground(QWidget& widget, const QColor& colour);
// `palette` with that background and text.
QPalette withBackground(QPalette palette, const QColor& colour);
// A field's background of the window colour or the greyed colour becomes the
// new palette's when the application's palette changes.
void followThemeWithBackground(QWidget& widget, const QColor& colour);
QColor background(const QWidget& widget);

// The contrast ratio of two colours by their relative luminance (WCAG 2):
// 1 for equal colours up to 21 for black and white.
double contrastRatio(const QColor& a, const QColor& b);

// The text colour for a fixed background: the system's window-text colour
// where it reads on it (a contrast of 4.5:1 at least), else black.
QColor readableText(const QColor& background, const QColor& systemText);

// The colour of `wanted`'s hue nearest to it that has a contrast of `ratio`
// at least with `background`: `wanted` itself where it has, else a lighter
// one on a dark background or a darker one on a light background.
QColor nearestReadable(const QColor& wanted, const QColor& background, double ratio = 4.5);

// A widget's text colour `role` is `wanted` where it reads on the
// application palette's `face` colour as the style shades it, else the
// nearest colour of its hue that does; decided now and again whenever the
// application's palette changes.
void keepReadableText(QWidget& widget, QPalette::ColorRole role, const QColor& wanted,
                      QPalette::ColorRole face);

// A colour of the window's own: the background of a widget and its children.
// Text on it takes readableText, decided now and again whenever the
// application's palette changes.
void setAreaColour(QWidget& widget, const QColor& colour);

// A widget inside such an area that paints a background of the system's own
// (a page control's pages and tabs): its text keeps the system's window-text
// colour, through palette changes too.
void keepSystemText(QWidget& widget);
