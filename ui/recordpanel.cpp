/*
 * Shows one image record at a time, looked up by the number typed in the edit. Enter and the "->"
 * button both end in showRecord, which reads the table at that moment, so the labels do not follow
 * later changes to it.
 */
#include "recordpanel.h"

#include "core/builder.h"
#include "core/error.h"
#include "core/image.h"
#include "core/sendframe.h"
#include "ui/colours.h"
#include "ui/errorbox.h"
#include "ui/text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

int recordNumber(const QLineEdit& edit) {
    return decimalToInt(toBytes(edit.text()));
}

} // namespace

// The table is held by reference and must outlive the panel's use of it.
RecordPanel::RecordPanel(const ImageTable& table, QWidget* parent) : QFrame(parent), table_(table) {
    setObjectName("Panel1");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAreaColour(*this, buttonFaceColour());
    setGeometry(160, 104, 185, 97);

    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Label%1").arg(100 + i);
        labels_[i] = new QLabel(name, this);
        labels_[i]->setObjectName(name);
        labels_[i]->setTextFormat(Qt::PlainText);
        // The four rows start at 24, 40, 56 and 72.
        labels_[i]->setGeometry(8, 24 + 16 * i, 44, 13);
    }
    edit_ = new QLineEdit(this);
    edit_->setObjectName("Edit1");
    edit_->setGeometry(104, 8, 49, 21);
    // The filter sees a key before the edit does, which lets the panel take Enter for itself.
    edit_->installEventFilter(this);

    close_ = new QPushButton("X", this);
    close_->setObjectName("Button1");
    close_->setGeometry(153, 64, 27, 25);
    next_ = new QPushButton("->", this);
    next_->setObjectName("Button2");
    next_->setGeometry(153, 8, 27, 22);
    setTabOrder(edit_, close_);
    setTabOrder(close_, next_);

    // The clicks run inside guarded because the handlers themselves let errors through.
    connect(close_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { Button1Click(); }); });
    connect(next_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { Button2Click(); }); });
    hide();
}

bool RecordPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        // Enter is consumed, whatever follows; every other key reaches the edit.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter) {
            guarded(this, [this] { Edit1KeyPress(); });
        }
        // True stops the event here, so neither the edit nor the window acts on Enter.
        return enter;
    }
    return QFrame::eventFilter(watched, event);
}

void RecordPanel::Edit1KeyPress() {
    showRecord(recordNumber(*edit_));
}

void RecordPanel::Button1Click() {
    hide();
}

void RecordPanel::Button2Click() {
    const int current = recordNumber(*edit_);
    // Checked before the addition, since overflowing a signed int is undefined behaviour.
    if (current == std::numeric_limits<int>::max()) {
        throw AppError(IntegerOverflowError);
    }
    const int number = current + 1;
    // The edit is advanced before the lookup, so after 7 it reads 8 even if showing record 8
    // throws.
    edit_->setText(QString::number(number));
    showRecord(number);
}

void RecordPanel::showRecord(int number) {
    const ImageRecord& record = table_.at(number);
    // The texts are all made before a label changes, so an error here leaves the previous record
    // displayed whole.
    const QString texts[4] = {
        fromBytes(twoHexDigits(record.addrHi) + "-" + twoHexDigits(record.addrLo)),
        fromBytes(record.data.str()), QString::number(record.kind), QString::number(record.value)};
    for (int i = 0; i < 4; ++i) {
        labels_[i]->setText(texts[i]);
        // The labels start 44 wide; longer data would be cut off without this.
        labels_[i]->adjustSize();
    }
}
