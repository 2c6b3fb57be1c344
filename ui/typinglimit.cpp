#include "typinglimit.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Marks a box that follows its text down to its typing limit.
constexpr char FollowsTextProperty[] = "followsText";

// Lowers the raised limit as the text shrinks. A new limit re-sets the box's
// text, which moves the cursor to the end and clears the undo steps: it is set
// only when it changes, the cursor kept.
void followTextDown(QLineEdit& edit, int limit) {
    edit.setProperty(FollowsTextProperty, true);
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit, limit] {
        const int wanted = std::max(limit, static_cast<int>(edit.text().size()));
        if (edit.maxLength() != wanted) {
            const int cursor = edit.cursorPosition();
            edit.setMaxLength(wanted);
            edit.setCursorPosition(cursor);
        }
    });
}

} // namespace

void setWholeText(QLineEdit& edit, const QString& text) {
    const int length = static_cast<int>(text.size());
    if (length > edit.maxLength()) {
        // Until the first raise the limit is the typing limit.
        if (!edit.property(FollowsTextProperty).isValid()) {
            followTextDown(edit, edit.maxLength());
        }
        edit.setMaxLength(length);
    }
    edit.setText(text);
}
