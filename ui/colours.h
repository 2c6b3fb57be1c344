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

// A colour of the window's own: the background of a widget and its children.
void setAreaColour(QWidget& widget, const QColor& colour);
