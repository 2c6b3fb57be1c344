#pragma once

#include <QFrame>

class ImageTable;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr char IntegerOverflowError[] = "Integer overflow";

// A small panel that shows one record of the image by its number: block
// address, data, kind and value. The record number is the text of Edit1;
// Enter in it shows that record, "->" the next one, "X" hides the panel.
class RecordPanel : public QFrame {
    Q_OBJECT
public:
    RecordPanel(const ImageTable& table, QWidget* parent);

    // The handlers; errors reach the caller. Edit1KeyPress is Enter in Edit1.
    void Edit1KeyPress();
    void Button1Click();
    void Button2Click();

    QLineEdit* edit() const { return edit_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* nextButton() const { return next_; }
    QLabel* addressLabel() const { return labels_[0]; }
    QLabel* dataLabel() const { return labels_[1]; }
    QLabel* kindLabel() const { return labels_[2]; }
    QLabel* valueLabel() const { return labels_[3]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRecord(int number);

    const ImageTable& table_;
    QLabel* labels_[4];
    QLineEdit* edit_;
    QPushButton* close_;
    QPushButton* next_;
};
