#pragma once

#include "link/transfer.h"

#include <QDialog>

#include <chrono>
#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The send dialog: shown modally while the image goes to the dialer. It shows
// the status and the progress, offers Cancel until the dialer has answered and
// owns the timer that repeats the wake-up byte. Neither the title bar nor the
// Escape key closes it.
class TfOdoslat : public QDialog, public TransferView {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds WakeUpInterval{500};

    // Shows an error in the application's standard error box.
    using ErrorBox = std::function<void(QWidget* parent, const std::exception& error)>;

    TfOdoslat(Transfer& transfer, QWidget* mainWindow, ErrorBox errorBox);

    void setWakeUpInterval(std::chrono::milliseconds interval);

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* btnStorno;
    QTimer* timerStart;

    void setStatusText(std::string_view utf8) override;
    void setCancelVisible(bool visible) override;
    void setProgress(int position) override;
    void startWakeUpTimer() override;
    void stopWakeUpTimer() override;
    void startReplyTimer(std::chrono::milliseconds wait) override;
    void stopReplyTimer() override;
    void closeDialog() override;
    void showWritingError() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void timerStartTimer();
    void btnStornoClick();
    void FormHide();

    Transfer& transfer_;
    // The error box over this dialog, for the handlers' guard.
    std::function<void(const std::exception& error)> showError_;
    QTimer* timerReply_;
};

// The one send dialog of the run, created at start-up right after the main
// window.
extern TfOdoslat* fOdoslat;
