/*
 * Shows the send dialog and ties its life to a Transfer. Showing the dialog starts the transfer
 * and hiding it ends it, whichever way it was closed. In between the Transfer drives the dialog
 * through the TransferView methods, which set the text, the bar and the Cancel button and run two
 * timers. The timers' ticks go back to the Transfer through runGuarded, with showError_ as the
 * error handler.
 */
#include "odoslat.h"

#include "core/error.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TfOdoslat* fOdoslat = nullptr;

// The widgets and timers are children of the dialog and are deleted with it. The Transfer is held
// by reference and must outlive the dialog.
TfOdoslat::TfOdoslat(Transfer& transfer, QWidget* mainWindow, ErrorBox errorBox)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(new QLabel(QStringLiteral("Sending ..."), this)), ProgressBar1(new QProgressBar(this)),
      btnStorno(new QPushButton(QStringLiteral("Cancel"), this)), timerStart(new QTimer(this)),
      transfer_(transfer), showError_([this, errorBox = std::move(errorBox)](
                                          const std::exception& error) { errorBox(this, error); }),
      timerReply_(new QTimer(this)) {
    setObjectName(QStringLiteral("fOdoslat"));
    setWindowTitle(QStringLiteral("Send data to dialer"));
    setFixedSize(241, 72);
    // The main window's font; the background is the button face.
    setAttribute(Qt::WA_WindowPropagation);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(64, 8);
    Label1->adjustSize();
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 24, 225, 16);
    ProgressBar1->setTextVisible(false);
    btnStorno->setObjectName(QStringLiteral("btnStorno"));
    btnStorno->setGeometry(96, 45, 49, 25);
    // Without this, pressing Enter in the dialog would press Cancel, as QDialog clicks its default
    // button.
    btnStorno->setAutoDefault(false);
    btnStorno->setDefault(false);
    setTabOrder(ProgressBar1, btnStorno);

    timerStart->setObjectName(QStringLiteral("timerStart"));
    timerStart->setInterval(WakeUpInterval);
    // On time to the millisecond: a coarse timer may tick 5 % early or late.
    timerStart->setTimerType(Qt::PreciseTimer);
    timerReply_->setObjectName(QStringLiteral("timerReply"));
    // Each startReplyTimer gives at most one expiry; starting it again before then begins the wait
    // afresh.
    timerReply_->setSingleShot(true);

    connect(timerStart, &QTimer::timeout, this, &TfOdoslat::timerStartTimer);
    connect(timerReply_, &QTimer::timeout, this,
            [this] { runGuarded([this] { transfer_.replyTimerExpired(); }, showError_); });
    connect(btnStorno, &QPushButton::clicked, this, &TfOdoslat::btnStornoClick);

    // Comes after the widgets and timers are made, because the view's methods use them.
    transfer_.setView(*this);
    FormCreate();
}

void TfOdoslat::setWakeUpInterval(std::chrono::milliseconds interval) {
    timerStart->setInterval(interval);
}

void TfOdoslat::FormCreate() {
    // QProgressBar ignores values outside its range, so setProgress has an effect from 0 to
    // ImageTable::Last.
    ProgressBar1->setRange(0, ImageTable::Last);
    ProgressBar1->setValue(0);
}

void TfOdoslat::FormShow() {
    transfer_.start();
}

void TfOdoslat::timerStartTimer() {
    runGuarded([this] { transfer_.wakeUpTick(); }, showError_);
}

void TfOdoslat::btnStornoClick() {
    // Closing hides the dialog, and hideEvent then ends the transfer, so Cancel need not call the
    // Transfer itself.
    done(QDialog::Rejected);
}

void TfOdoslat::FormHide() {
    transfer_.end();
}

void TfOdoslat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored; they must not start the transfer again.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TfOdoslat::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Likewise, a hide by the window system must not end a running transfer.
    if (!event->spontaneous()) {
        FormHide();
    }
}

void TfOdoslat::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // Escape does not close the dialog
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfOdoslat::closeEvent(QCloseEvent* event) {
    event->ignore(); // nor does the title bar: only Cancel and the end of the transfer
}

void TfOdoslat::setStatusText(std::string_view utf8) {
    Label1->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    Label1->adjustSize();
}

void TfOdoslat::setCancelVisible(bool visible) {
    btnStorno->setVisible(visible);
}

void TfOdoslat::setProgress(int position) {
    ProgressBar1->setValue(position);
}

void TfOdoslat::startWakeUpTimer() {
    timerStart->start();
}

void TfOdoslat::stopWakeUpTimer() {
    timerStart->stop();
}

void TfOdoslat::startReplyTimer(std::chrono::milliseconds wait) {
    timerReply_->start(wait);
}

void TfOdoslat::stopReplyTimer() {
    timerReply_->stop();
}

void TfOdoslat::closeDialog() {
    // Gives the same result as Cancel, so the dialog's result code does not tell the two apart.
    done(QDialog::Rejected);
}

void TfOdoslat::showWritingError() {
    // Only a pointer is passed, so the title and text must end with a zero byte, as string
    // literals do.
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(WritingErrorTitle.data()),
                    QString::fromUtf8(WritingErrorText.data()), QMessageBox::Ok, this);
    // exec runs an event loop of its own, so a timer still active can fire before it returns.
    box.exec();
}
