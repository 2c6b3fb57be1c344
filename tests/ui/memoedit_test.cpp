/*
 * Checks how the memo holds pasted and typed text to the length given to its constructor. A line
 * break counts as two, matching the \r\n that text() returns, and a selection being replaced
 * counts as free room.
 */
#include "ui/memoedit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(MemoEdit, CountsALineBreakAsTwo) {
    EXPECT_EQ(MemoEdit::countedLength("ab"), 2);
    EXPECT_EQ(MemoEdit::countedLength("a\nb"), 4);
    EXPECT_EQ(MemoEdit::countedLength(QString("a") + QChar::ParagraphSeparator + "b"), 4);
}

TEST(MemoEdit, SetTextReportsWhetherItChanged) {
    MemoEdit memo(14, nullptr);
    int changes = 0;
    QObject::connect(&memo, &QPlainTextEdit::textChanged, [&] { ++changes; });
    EXPECT_TRUE(memo.setText("1\r\n2"));
    EXPECT_FALSE(memo.setText("1\r\n2"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(memo.text(), "1\r\n2");
}

TEST(MemoEdit, PasteReplacingASelectionFitsTheRoomItLeaves) {
    MemoEdit memo(10, nullptr);
    memo.setText("abcdefghij");
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor); // "cde"
    memo.setTextCursor(cursor);
    QGuiApplication::clipboard()->setText("1\n2345");
    // The memo is full, so the selection is all the room there is: "1" takes one, the break two,
    // and 2345 is cut.
    memo.paste();
    EXPECT_EQ(memo.text(), "ab1\r\nfghij"); // "cde" gave room for three
}

TEST(MemoEdit, PasteDropsALineBreakThatDoesNotFitWhole) {
    MemoEdit memo(5, nullptr);
    memo.setText("abcd");
    memo.moveCursor(QTextCursor::End);
    // One place is left and the break needs two, so the paste ends there, although x alone would
    // fit.
    QGuiApplication::clipboard()->setText("\r\nx");
    memo.paste();
    EXPECT_EQ(memo.text(), "abcd");
}

TEST(MemoEdit, TypingIntoASelectionReplacesIt) {
    MemoEdit memo(4, nullptr);
    memo.setText("abcd");
    memo.selectAll();
    QTest::keyClicks(&memo, "xyz");
    EXPECT_EQ(memo.text(), "xyz");
}
