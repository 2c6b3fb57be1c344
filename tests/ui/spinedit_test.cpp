/*
 * Drives the relay spin box of a real window through typed keys, arrow keys, button presses and
 * focus changes, and checks its text after each. Text may stand out of range while the box has the
 * focus; moving the focus to a second spin box brings it to 0 to 255. A last test builds a box
 * without the window to read its default repeat times.
 */
#include "ui/spinedit.h"
#include "windowfixture.h"

#include <QToolButton>

class SpinTest : public WindowTest {
protected:
    SpinEdit* spin() { return as<SpinEdit>("SpinCASRELE1"); }
    // Focus must really move, since leaving the box is what corrects the value; the assertion ends
    // only this helper, not the calling test.
    void leave() {
        control("SpinCASRELE2")->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control("SpinCASRELE2"));
    }
    void retype(const char* keys) {
        erase("SpinCASRELE1");
        type("SpinCASRELE1", keys);
    }
};

TEST_F(SpinTest, LeavingTheBoxBringsAValueToTheNearerBound) {
    // Set through the fields, so texts the keyboard refuses, such as "-5", get in too; what is not
    // a whole number stays as it is.
    const struct {
        std::string before;
        const char* after;
    } cases[] = {
        {"300", "255"}, {"999", "255"}, {"255", "255"}, {"-5", "0"},
        {"12", "12"},   {"", ""},       {"x", "x"},     {"1.5", "1.5"},
    };
    for (const auto& c : cases) {
        fields().setText("SpinCASRELE1", c.before);
        spin()->setFocus();
        leave();
        EXPECT_EQ(spin()->text(), c.after) << c.before;
    }
}

TEST_F(SpinTest, TypedThreeHundredBecomesTwoHundredFiftyFiveOnLeaving) {
    retype("300");
    EXPECT_EQ(spin()->text(), "300");
    leave();
    EXPECT_EQ(spin()->text(), "255");
}

TEST_F(SpinTest, AnEmptiedBoxStaysEmpty) {
    erase("SpinCASRELE1");
    leave();
    EXPECT_EQ(spin()->text(), "");
}

TEST_F(SpinTest, OnlyDigitsAndEditingKeysAreTyped) {
    retype("1a2");
    EXPECT_EQ(spin()->text(), "12");
    EXPECT_EQ(beeps, 1);
    // Each refused key beeps once: one for the "a" above and four here make 5, then two Alt keys
    // make 7.
    for (Qt::Key refused : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Space, Qt::Key_Return}) {
        pressKey("SpinCASRELE1", refused);
    }
    EXPECT_EQ(spin()->text(), "12");
    EXPECT_EQ(beeps, 5);
    pressKey("SpinCASRELE1", Qt::Key_A, Qt::AltModifier);
    pressKey("SpinCASRELE1", Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(spin()->text(), "12");
    EXPECT_EQ(beeps, 7);
    // Backspace leaves "1"; 3 and 4 fill the box, and the 5 is dropped without a beep.
    pressKey("SpinCASRELE1", Qt::Key_Backspace);
    type("SpinCASRELE1", "345");
    EXPECT_EQ(spin()->text(), "134"); // three characters at most
    EXPECT_EQ(beeps, 7);
}

TEST_F(SpinTest, ArrowKeysStepWithinTheRange) {
    // An empty box steps as if from 0, and 300 stepped down lands on 255, not 299.
    const struct {
        std::string start;
        Qt::Key key;
        const char* after;
    } cases[] = {
        {"0", Qt::Key_Down, "0"},     {"0", Qt::Key_Up, "1"},       {"255", Qt::Key_Up, "255"},
        {"255", Qt::Key_Down, "254"}, {"300", Qt::Key_Down, "255"}, {"", Qt::Key_Up, "1"},
    };
    for (const auto& c : cases) {
        fields().setText("SpinCASRELE1", c.start);
        pressKey("SpinCASRELE1", c.key);
        EXPECT_EQ(spin()->text(), c.after) << c.start;
    }
}

TEST_F(SpinTest, ButtonsStepAndRepeatWhileHeld) {
    QTest::mouseClick(spin()->upButton(), Qt::LeftButton);
    EXPECT_EQ(spin()->text(), "1");
    QTest::mouseClick(spin()->downButton(), Qt::LeftButton);
    QTest::mouseClick(spin()->downButton(), Qt::LeftButton);
    EXPECT_EQ(spin()->text(), "0");
    EXPECT_EQ(QApplication::focusWidget(), spin());

    QTest::mousePress(spin()->upButton(), Qt::LeftButton);
    EXPECT_EQ(spin()->text(), "1");
    // The press itself gave 1, so reaching 4 takes three repeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spin()->text().toInt() >= 4; }, 5000));
    QTest::mouseRelease(spin()->upButton(), Qt::LeftButton);
    const QString released = spin()->text();
    EXPECT_EQ(spin()->upButton()->autoRepeatDelay(), 40);
    EXPECT_EQ(spin()->upButton()->autoRepeatInterval(), 10);
    QTest::qWait(50); // a repeat would come within this time
    EXPECT_EQ(spin()->text(), released);
}

TEST(SpinEditDefaults, RepeatAfterFourHundredThenEveryHundredMilliseconds) {
    SpinEdit spin({}, nullptr);
    EXPECT_EQ(spin.upButton()->autoRepeatDelay(), 400);
    EXPECT_EQ(spin.upButton()->autoRepeatInterval(), 100);
    EXPECT_EQ(spin.downButton()->autoRepeatDelay(), 400);
    EXPECT_EQ(spin.maxLength(), 3);
}
