#include "core/fields.h"
#include "ui/fieldcontrols.h"
#include "ui/typinglimit.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The field controls whose typing limit a text set whole may exceed.
std::vector<std::unique_ptr<QLineEdit>> limitedBoxes(QWidget& parent) {
    std::vector<std::unique_ptr<QLineEdit>> boxes;
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::PhoneNumber || field.kind == FieldKind::RelayTime) {
            boxes.emplace_back(qobject_cast<QLineEdit*>(createFieldControl(field, parent, {})));
        }
    }
    return boxes;
}

// Disconnects whatever listens to the box's text; tells whether anything did.
bool hadTextListeners(QLineEdit& box) {
    return QObject::disconnect(&box, &QLineEdit::textChanged, nullptr, nullptr);
}

} // namespace

TEST(TypingLimit, OnlyABoxWhoseLimitWasRaisedListensToItsText) {
    QWidget parent;
    for (const auto& box : limitedBoxes(parent)) {
        ASSERT_NE(box, nullptr);
        const QString fitting(box->maxLength(), '1');
        setWholeText(*box, fitting);
        EXPECT_FALSE(hadTextListeners(*box)) << box->objectName().toStdString();
        setWholeText(*box, fitting + '1');
        EXPECT_TRUE(hadTextListeners(*box)) << box->objectName().toStdString();
    }
}

// Raised twice, the limit follows the text down by Backspace to the typing
// limit, never to the first raise's length, keeping the cursor in place; then
// typing stops at the typing limit again.
TEST(TypingLimit, ARaisedLimitFollowsTheTextDownToTheTypingLimit) {
    QWidget parent;
    for (const auto& box : limitedBoxes(parent)) {
        const std::string name = box->objectName().toStdString();
        const int limit = box->maxLength();
        box->setEnabled(true); // most numbers start disabled, refusing keys
        setWholeText(*box, QString(limit + 3, '1'));
        setWholeText(*box, QString(limit + 6, '2'));
        ASSERT_EQ(box->maxLength(), limit + 6) << name;
        int cursor = limit + 5;
        box->setCursorPosition(cursor);
        while (cursor > limit - 2) {
            QTest::keyClick(box.get(), Qt::Key_Backspace);
            --cursor;
            const int length = static_cast<int>(box->text().size());
            ASSERT_EQ(box->maxLength(), std::max(limit, length)) << name;
            ASSERT_EQ(box->cursorPosition(), cursor) << name;
        }
        QTest::keyClicks(box.get(), "3456789");
        EXPECT_EQ(box->text().size(), limit) << name;
        EXPECT_EQ(box->maxLength(), limit) << name;
    }
}
