#pragma once

#include "core/fields.h"
#include "ui/spinedit.h"

class QWidget;

// Creates the control of a configuration field, named after the field, with
// the size, length limit, key filter and start state of its kind. The phone
// numbers of the inputs and outputs carry their number as the "tag" property.
QWidget* createFieldControl(const Field& field, QWidget& parent, const SpinEditOptions& spin);

// The tag of a field's control: its input or output number.
int tagOf(const QObject& control);
