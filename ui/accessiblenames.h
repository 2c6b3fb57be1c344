#pragma once

#include <QString>

struct Field;
class QWidget;

// The name a screen reader speaks for a field's control, in the words of the
// captions around it: the group ("Input 1", "Status SMS", "Output 2"), then
// the field within it ("SMS number 3", "ringing position 17", "relay time in
// seconds").
QString accessibleFieldName(const Field& field);

// Gives a field's control its accessible name. A drop-down list is spoken by
// that name too, with its current item as its value (on Linux Qt's own list
// is spoken by its current item alone).
void nameForScreenReaders(QWidget& control, const Field& field);
