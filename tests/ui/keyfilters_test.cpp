/*
 * Checks the way from a key press to a filter's verdict: typedCharCode turns a key event into a
 * character code or nothing, onlyNumbers and onlyText judge a code, and installKeyFilter attaches
 * such a rule to a field. The first two steps are tested with plain values, the last with real
 * line edits and simulated typing.
 */
#include "ui/keyfilters.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The event is built and read directly; no widget receives it.
std::optional<int> codeOf(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    return typedCharCode(event);
}

} // namespace

TEST(TypedCharCode, FromKeyModifiersAndText) {
    // Ctrl with a letter gives the letter's place in the alphabet, V being 22, whatever text the
    // event carries. Delete and Tab give no code even though they do carry a text. Having no code
    // is different from code 0.
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<int> code;
    } cases[] = {
        {"digit", Qt::Key_7, Qt::NoModifier, "7", '7'},
        {"plus", Qt::Key_Plus, Qt::ShiftModifier, "+", '+'},
        {"letter", Qt::Key_A, Qt::NoModifier, "a", 'a'},
        {"capital", Qt::Key_A, Qt::ShiftModifier, "A", 'A'},
        {"a with acute", Qt::Key_Aacute, Qt::NoModifier, QString::fromUtf8("á"), 0xE1},
        {"c with caron", Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("č"), 0x10D},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", 27},
        // Qt Test gives Ctrl+V the text "v", the X server "\x16": both are 22.
        {"Ctrl+V, test event", Qt::Key_V, Qt::ControlModifier, "v", 22},
        {"Ctrl+V, X11 event", Qt::Key_V, Qt::ControlModifier, "\x16", 22},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "c", 3},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, "", 24},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V", 22},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "", 10},
        {"Ctrl+digit", Qt::Key_1, Qt::ControlModifier, "1", std::nullopt},
        {"Alt+S", Qt::Key_S, Qt::AltModifier, "s", std::nullopt},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", std::nullopt},
        {"Left", Qt::Key_Left, Qt::NoModifier, "", std::nullopt},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", std::nullopt},
        {"Shift", Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeOf(c.key, c.modifiers, c.text), c.code) << c.what;
    }
}

TEST(KeyFilters, NumbersAndText) {
    // Numbers take the digits, "+" and the codes below 32, so Enter and the clipboard keys pass.
    // Texts take 32 to 127 and, of the control codes here, just Backspace (8): 127 passes, 128
    // does not.
    const struct {
        int code;
        bool number;
        bool text;
    } cases[] = {
        {'0', true, true},  {'9', true, true},   {'+', true, true},    {'a', false, true},
        {' ', false, true}, {'*', false, true},  {'#', false, true},   {'-', false, true},
        {127, false, true}, {128, false, false}, {0xE1, false, false}, {0x10D, false, false},
        {8, true, true},    {13, true, false},   {22, true, false},    {3, true, false},
        {24, true, false},  {0, true, false},    {31, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onlyNumbers(c.code), c.number) << c.code;
        EXPECT_EQ(onlyText(c.code), c.text) << c.code;
    }
}

// The fields of a window share one filter object of each kind, which the
// window owns: a field that goes keeps the others filtered.
TEST(KeyFilters, OneFilterOfEachKindServesAWindowsFields) {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* text = new QLineEdit(&window);
    installKeyFilter(*first, onlyNumbers);
    installKeyFilter(*second, onlyNumbers);
    installKeyFilter(*text, onlyText);
    // Two number fields and one text field make two filter objects, one for each rule.
    EXPECT_EQ(window.findChildren<KeyFilter*>().size(), 2);

    // The shared number filter must survive this, or the "a" typed next would reach the second
    // field.
    delete first;
    QTest::keyClicks(second, "1a+");
    QTest::keyClicks(text, "1a+");
    EXPECT_EQ(second->text(), "1+");
    EXPECT_EQ(text->text(), "1a+");
    // An input method can insert composed text without a key press that the filter could judge.
    EXPECT_FALSE(second->testAttribute(Qt::WA_InputMethodEnabled));
}
