#pragma once

struct Field;
class QWidget;

// Gives a field's control the name a screen reader speaks for it: its visible
// place, in the words of the captions around it ("Input 1, SMS number 3"). A
// drop-down list is spoken by that name too, with its current item as its
// value (on Linux Qt's own list is spoken by its current item alone).
void nameForScreenReaders(QWidget& control, const Field& field);
