#pragma once

class QLineEdit;
class QString;

// A line edit's typing limit is its maximum length as created. A text set from
// code may be longer: the box holds it whole, and the limit holds again for
// typing once the text fits it.

// Sets a text whole, raising the box's limit when the text is longer. The
// first raise makes the box follow its text down again, to the typing limit
// and no further; a box never raised carries nothing for it.
void setWholeText(QLineEdit& edit, const QString& text);
