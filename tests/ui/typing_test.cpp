// Editing inside a field's text as the user does: the cursor stays where the
// user typed, and Ctrl+Z takes back what was typed.
#include "windowfixture.h"

TEST_F(WindowTest, TypingInsideATextKeepsTheCursorAndTheUndoSteps) {
    for (const char* name : {"editTCV1_1", "editPZS2_1", "SpinCASRELE1"}) {
        fields().setText(name, "");
        type(name, "12");
        pressKey(name, Qt::Key_Home);
        QTest::keyClicks(control(name), "3");
        EXPECT_EQ(fields().text(name), "312") << name;
        EXPECT_EQ(edit(name)->cursorPosition(), 1) << name;
        pressKey(name, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(fields().text(name), "12") << name;
    }
}

TEST_F(WindowTest, DeletingInsideATextLongerThanTheLimitKeepsTheCursor) {
    fields().setText("editPOV1_1", std::string(20, '7'));
    edit("editPOV1_1")->setFocus();
    edit("editPOV1_1")->setCursorPosition(5);
    QTest::keyClick(edit("editPOV1_1"), Qt::Key_Backspace);
    EXPECT_EQ(fields().text("editPOV1_1"), std::string(19, '7'));
    EXPECT_EQ(edit("editPOV1_1")->cursorPosition(), 4);
}
