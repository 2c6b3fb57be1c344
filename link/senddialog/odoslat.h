#pragma once

#include "link/transfer/transferdriver.h"

#include <QDialog>

#include <chrono>
#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

inline constexpr std::string_view SendingText = "Posielam konfiguračné dáta...";
inline constexpr std::string_view WritingErrorTitle = "ERROR_202";

// The send dialog: shown modally while the image goes to the dialer, it runs
// the transfer of its driver from being shown until being hidden. It shows the
// status and the progress and offers Cancel until the dialer has answered.
// Neither the title bar nor the Escape key closes it.
class TfOdoslat : public QDialog, private TransferView {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds WakeUpInterval = ::WakeUpInterval;

    // Shows an error in the application's standard error box.
    using ErrorBox = std::function<void(QWidget* parent, const std::exception& error)>;

    // Its controls are Label1, ProgressBar1 and btnStorno (their object
    // names); its timerStart is the driver's wake-up timer.
    TfOdoslat(TransferDriver& driver, QWidget* mainWindow, ErrorBox errorBox);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void btnStornoClick();
    void FormHide();

    void waitingForAnswer() override;
    void recordWritten(int record) override;
    void finished() override;
    void stopped(const Failure& failure) override;
    void wakeUpNotWritten() override;
    void failed(const std::exception& error) override;

    void setStatusText(std::string_view utf8);
    // The button face as the background, with the system's text for it.
    void showOnButtonFace();

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* btnStorno;
    TransferDriver& driver_;
    ErrorBox errorBox_;
};
