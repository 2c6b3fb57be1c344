#include "memoedit.h"

#include "ui/text.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

bool isLineBreak(QChar c) {
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// What a key press inserts, counted as the dialer counts it; 0 for keys that
// insert nothing or that the box handles as a command (paste included).
int insertedByKey(const QKeyEvent& event) {
    // Paste is weighed in insertFromMimeData instead, where the text is known.
    if (event.matches(QKeySequence::Paste) || event.modifiers().testFlag(Qt::ControlModifier)) {
        return 0;
    }
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        return 2;
    }
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint()) {
        return 0;
    }
    return MemoEdit::countedLength(text);
}

// The longest start of `text` whose counted length fits into `room`.
QString fitting(const QString& text, int room) {
    // With room 3, "ab", a break and "c" give "ab": the break would bring the count to 4, and it
    // is never split.
    int used = 0;
    qsizetype end = 0;
    for (; end < text.size(); ++end) {
        const int length = isLineBreak(text.at(end)) ? 2 : 1;
        if (used + length > room) {
            break;
        }
        used += length;
    }
    return text.left(end);
}

} // namespace

MemoEdit::MemoEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(2);
    // The box draws the frame of a single-line box (see event) in place of
    // its own, which a fractional scale draws with edges missing. At such a
    // scale the viewport, rounded out to whole pixels, would also cover the
    // frame's inner edge: a pixel between them keeps it.
    setFrameShape(QFrame::NoFrame);
    const qreal ratio = devicePixelRatioF();
    const int margin = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) +
                       (ratio != std::round(ratio) ? 1 : 0);
    setViewportMargins(margin, margin, margin, margin);
}

int MemoEdit::countedLength(const QString& text) {
    int length = 0;
    for (QChar c : text) {
        length += isLineBreak(c) ? 2 : 1;
    }
    return length;
}

std::string MemoEdit::text() const {
    QString joined;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The separator goes before each block but the first, so the text gains no trailing line
        // break.
        if (block != document()->begin()) {
            joined += QStringLiteral("\r\n");
        }
        QString line = block.text();
        // A block can itself hold soft line breaks, which must leave as CR LF too.
        line.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        joined += line;
    }
    return toBytes(joined);
}

bool MemoEdit::setText(const std::string& text) {
    // Setting equal text again would needlessly reset the cursor and the undo history.
    if (this->text() == text) {
        return false;
    }
    QString plain = fromBytes(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(plain);
    return true;
}

bool MemoEdit::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint) {
        QStyleOptionFrame frame;
        frame.initFrom(this); // with the focus, drawn in the highlight colour
        frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        frame.midLineWidth = 0;
        frame.state |= QStyle::State_Sunken;
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    }
    return handled;
}

void MemoEdit::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    update(); // the frame, which is the box's own, not its viewport's
}

void MemoEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    update();
}

int MemoEdit::room() const {
    // The raw text keeps paragraph and line separators as single characters, which countedLength
    // counts as two each. With limit 20, 18 present and 3 selected, 5 may be added.
    const int present = countedLength(document()->toRawText());
    const int selected = countedLength(textCursor().selectedText());
    return limit_ - (present - selected);
}

void MemoEdit::keyPressEvent(QKeyEvent* event) {
    const int inserted = insertedByKey(*event);
    // Keys that insert nothing pass even when the box is full, so deleting and moving still work.
    if (inserted > 0 && inserted > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) {
        return;
    }
    QString text = source->text();
    // Pairs go first; otherwise each CR LF would turn into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QTextCursor cursor = textCursor();
    // Room is negative when code has set a text longer than the limit; nothing is inserted then.
    cursor.insertText(fitting(text, std::max(room(), 0)));
    setTextCursor(cursor);
}
