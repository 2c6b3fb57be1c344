#pragma once

struct Field;
class QWidget;

// Gives a field's control the name a screen reader speaks for it: its visible
// place, in the words of the captions around it ("Input 1, SMS number 3"). A
// drop-down list is spoken by that name too, with its current item as its
// value (on Linux Qt's own list is spoken by its current item alone).
void nameForScreenReaders(QWidget& control, const Field& field);

// A screen reader speaks a field by the first label that labels it, not by
// the field's own name: a field's first buddy among its siblings (the one Qt
// names first in the field's "labelled by" relation) takes the field's name,
// so that what is spoken is the field's place. The label keeps its text on
// the screen and stays the buddy.
void nameFirstBuddyForScreenReaders(QWidget& control);
