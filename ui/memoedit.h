#pragma once

#include <QPlainTextEdit>

#include <string>

// A multi-line text box that wraps long lines and holds at most `limit`
// characters of what the user types or pastes, a line break counting as two
// (CR LF). Text set from code is taken whole.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    MemoEdit(int limit, QWidget* parent);

    // The text with its lines joined by CR LF.
    std::string text() const;
    // Sets the text (lines separated by CR LF); false when it already held it.
    bool setText(const std::string& text);

    // Characters of a text as the dialer counts them: a line break is two.
    static int countedLength(const QString& text);

protected:
    // The box's frame is the style's frame of a single-line box: while the
    // box has the focus, drawn in the highlight colour.
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters that may still be added when the selection is replaced.
    int room() const;

    int limit_;
};
