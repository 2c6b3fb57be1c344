#pragma once

#include <QColor>

class QWidget;

// The system colours a field's background takes: the window colour (clWindow)
// of a usable field, the button-face colour (clBtnFace) of an unusable or
// greyed one.
QColor windowColour();
QColor buttonFaceColour();

void setBackground(QWidget& widget, const QColor& colour);
QColor background(const QWidget& widget);

// The contrast ratio of two colours by their relative luminance (WCAG 2):
// 1 for equal colours up to 21 for black and white.
double contrastRatio(const QColor& a, const QColor& b);

// The text colour for a fixed background: the system's window-text colour
// where it reads on it (a contrast of 4.5:1 at least), else black.
QColor readableText(const QColor& background, const QColor& systemText);

// A colour of the window's own: the background of a widget and its children.
// Text on it takes readableText, decided now and again whenever the
// application's palette changes.
void setAreaColour(QWidget& widget, const QColor& colour);

// A widget inside such an area that paints a background of the system's own
// (a page control's pages and tabs): its text keeps the system's window-text
// colour, through palette changes too.
void keepSystemText(QWidget& widget);
