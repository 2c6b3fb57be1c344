#pragma once

#include <QString>

struct Field;
class QWidget;

// The name a screen reader speaks for a field's control: its visible place,
// in the words of the captions around it ("Input 1, SMS number 3").
QString accessibleFieldName(const Field& field);

// Gives a field's control its accessible name. A drop-down list is spoken by
// that name too, with its current item as its value (on Linux Qt's own list
// is spoken by its current item alone).
void nameForScreenReaders(QWidget& control, const Field& field);
