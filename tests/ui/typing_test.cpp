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

// A focused multi-line box shows its frame as a focused single-line box does.
TEST_F(WindowTest, AFocusedMultiLineBoxHasTheFrameOfAFocusedSingleLineBox) {
    const auto topEdge = [](QWidget* box) {
        const QImage picture = box->grab().toImage();
        return picture.pixelColor(picture.width() / 2, 0);
    };
    control("editTCV1_1")->setFocus();
    const QColor focusedLine = topEdge(control("editTCV1_1"));
    for (const char* name : {"memoSMSV1", "MemoDTMFZAP1"}) {
        const QColor unfocused = topEdge(control(name));
        control(name)->setFocus();
        ASSERT_TRUE(control(name)->hasFocus());
        EXPECT_EQ(topEdge(control(name)), focusedLine) << name;
        EXPECT_NE(unfocused, focusedLine) << name;
    }
}
