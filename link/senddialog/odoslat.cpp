#include "odoslat.h"

#include "core/error.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TfOdoslat::TfOdoslat(TransferDriver& driver, QWidget* mainWindow, ErrorBox errorBox)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(new QLabel(QStringLiteral("Sending ..."), this)), ProgressBar1(new QProgressBar(this)),
      btnStorno(new QPushButton(QStringLiteral("Cancel"), this)), driver_(driver),
      errorBox_(std::move(errorBox)) {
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
    btnStorno->setAutoDefault(false);
    btnStorno->setDefault(false);
    setTabOrder(ProgressBar1, btnStorno);

    connect(btnStorno, &QPushButton::clicked, this, &TfOdoslat::btnStornoClick);

    driver_.setView(*this);
    FormCreate();
}

void TfOdoslat::FormCreate() {
    ProgressBar1->setRange(0, ImageTable::Last);
    ProgressBar1->setValue(0);
}

void TfOdoslat::FormShow() {
    driver_.start();
}

void TfOdoslat::btnStornoClick() {
    done(QDialog::Rejected);
}

void TfOdoslat::FormHide() {
    driver_.end();
}

void TfOdoslat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TfOdoslat::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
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

void TfOdoslat::waitingForAnswer() {
    setStatusText(WaitingAnswerText);
    btnStorno->setVisible(true);
    ProgressBar1->setValue(0);
}

void TfOdoslat::recordWritten(int record) {
    setStatusText(SendingText);
    btnStorno->setVisible(false);
    ProgressBar1->setValue(record);
}

void TfOdoslat::finished() {
    done(QDialog::Rejected);
}

// Whoever showed the dialog reads why from the transfer.
void TfOdoslat::stopped(const Failure&) {
    done(QDialog::Rejected);
}

void TfOdoslat::wakeUpNotWritten() {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(WritingErrorTitle.data()),
                    QString::fromUtf8(WritingErrorText.data()), QMessageBox::Ok, this);
    box.exec();
}

// Over the dialog while it is shown; a hidden dialog is no parent for a box,
// and an error between transfers goes over the main window.
void TfOdoslat::failed(const std::exception& error) {
    errorBox_(isVisible() ? this : parentWidget(), error);
}
