#include "odoslat.h"

#include "core/error.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// Marks the label whose text says where the transfer is.
constexpr char StatusProperty[] = "tarvikStatus";

// The status text as a screen reader's notification: spoken whenever it
// shows anew, which the dialog tells of on every change of the text.
class StatusNotification : public QAccessibleWidget {
public:
    explicit StatusNotification(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<QLabel*>(widget())->text()
                                      : QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* statusNotifications(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    return label != nullptr && label->property(StatusProperty).toBool()
               ? new StatusNotification(label)
               : nullptr;
}

// The label speaks as a notification from now on.
void announceChangesOf(QLabel& label) {
    static const bool installed = (QAccessible::installFactory(statusNotifications), true);
    label.setProperty(StatusProperty, installed);
    // One that Qt made when the label got its first text gives way to ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&label);
        dynamic_cast<StatusNotification*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace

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
    showOnButtonFace();
    setAutoFillBackground(true);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(64, 8);
    Label1->adjustSize();
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 24, 225, 16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Records written"));
    announceChangesOf(*Label1);
    btnStorno->setObjectName(QStringLiteral("btnStorno"));
    btnStorno->setGeometry(96, 45, 49, 25);
    btnStorno->setAutoDefault(false);
    btnStorno->setDefault(false);
    setTabOrder(ProgressBar1, btnStorno);

    connect(btnStorno, &QPushButton::clicked, this, &TfOdoslat::btnStornoClick);

    driver_.setView(*this);
    FormCreate();
}

void TfOdoslat::showOnButtonFace() {
    // The text the system draws on button faces, not the main window's
    // text, which the dialog would inherit with its font and which is
    // chosen for the window's own colours.
    const QPalette system = QApplication::palette();
    QPalette face = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        face.setColor(group, QPalette::Window, system.color(group, QPalette::Button));
        face.setColor(group, QPalette::WindowText, system.color(group, QPalette::ButtonText));
    }
    face.setColor(QPalette::Disabled, QPalette::Window,
                  system.color(QPalette::Disabled, QPalette::Button));
    setPalette(face);
}

bool TfOdoslat::event(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange) {
        showOnButtonFace();
    }
    return QDialog::event(event);
}

void TfOdoslat::FormCreate() {
    ProgressBar1->setRange(0, ImageTable::Last);
    ProgressBar1->setValue(0);
}

void TfOdoslat::FormShow() {
    driver_.start();
}

void TfOdoslat::btnStornoClick() {
    // Closing hides the dialog, and hideEvent then calls end() on the driver; finished and stopped
    // take the same way out.
    done(QDialog::Rejected);
}

void TfOdoslat::FormHide() {
    driver_.end();
}

void TfOdoslat::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show by the window system, such as restoring a minimized window, must not start a second
    // run.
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
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text == Label1->text()) {
        return;
    }
    Label1->setText(text);
    Label1->adjustSize();
    // Said with the dialog's name when it shows, and as a notification on
    // every change.
    setAccessibleDescription(text);
    QAccessibleEvent shown(Label1, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// Puts back what recordWritten changed, so a dialog shown again does not keep the last run's
// hidden button and filled bar.
void TfOdoslat::waitingForAnswer() {
    setStatusText(WaitingAnswerText);
    btnStorno->setVisible(true);
    ProgressBar1->setValue(0);
}

// Takes the record's number as the bar's position, which fits the range up to ImageTable::Last.
// Cancel is hidden from the first record on.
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
    // Blocks the caller until the box is closed, while events, timers included, are still handled.
    box.exec();
}

// Over the dialog while it is shown; a hidden dialog is no parent for a box,
// and an error between transfers goes over the main window.
void TfOdoslat::failed(const std::exception& error) {
    errorBox_(isVisible() ? this : parentWidget(), error);
}
