/*
 * Runs real file dialogs and message boxes with timers in the part of the user: a step is queued
 * first, and the modal call that follows spins the event loop in which it fires. The runner given
 * to setRunner() decides whether a dialog is shown or answered at once with a fixed path or a
 * cancel. On top of that, the command tests check what reaches the file and the fields, also when
 * an interrupted save left a backup behind.
 */
#include "ui/configurationdialogs.h"

#include "core/error.h"
#include "core/memoryfields.h"
#include "store/savebackup.h"
#include "tempfolder.h"
#include "ui/recentfiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Runs `step` once `dialog` is up. A dialog left open by a failing step is
// closed after a bound, so a test cannot hang.
void whenShown(QFileDialog& dialog, const std::function<void()>& step) {
    // The dialog is the context object of both timers, so destroying it cancels them and the
    // ten-second one cannot fire into a later test.
    QTimer::singleShot(0, &dialog, step);
    QTimer::singleShot(10000, &dialog, [] {
        // A loop, since an overwrite prompt may lie on top of the file dialog: closing the upper
        // one makes the lower one the active modal widget.
        while (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a dialog stayed open";
            modal->close();
        }
    });
}

// Types a name into the dialog and presses its accept button.
void typeAndAccept(QFileDialog& dialog, const QString& name) {
    // This is the object name of the name field in Qt's own dialog. A native dialog has no such
    // child, and the step would fail here.
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    // accept() is protected in QFileDialog, so it is invoked by name. The call returns after an
    // overwrite prompt, if there is one, has been answered.
    QMetaObject::invokeMethod(&dialog, "accept");
}

// Answers the overwrite prompt that the next accept raises.
void answerPrompt(QMessageBox::StandardButton answer, bool& asked) {
    // Has to be called before the accept, which blocks in the prompt's event loop until this timer
    // fires. `asked` is held by reference and must outlive the timer.
    QTimer::singleShot(0, [answer, &asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        box->button(answer)->click();
    });
}

class DialogsTest : public ::testing::Test {
protected:
    // No recent file of an earlier test leads the dialogs elsewhere.
    void SetUp() override { QFile::remove(RecentFiles::settingsPath()); }

    // Runs the real dialogs, starting in the test's folder, with `step`
    // playing the user; `offered` gets the names each dialog offers.
    void playUser(std::function<void(QFileDialog&)> step) {
        // The runner stays in place after this call, so it holds `step` by value; the next
        // playUser() replaces it.
        dialogs.setRunner([this, step](QFileDialog& dialog) {
            // Read before the dialog is shown, so these are the names it proposes and not what the
            // user picks.
            offered = dialog.selectedFiles();
            // With no file preselected, the dialog is pointed at the temporary folder, so that a
            // bare name such as "first" lands there. A preselected file keeps its own folder.
            if (offered.isEmpty() || QFileInfo(offered.constFirst()).isDir()) {
                dialog.setDirectory(QString::fromStdString(folder.file("")));
            }
            whenShown(dialog, [&dialog, step] { step(dialog); });
            return ConfigurationDialogs::runModally(dialog);
        });
    }

    TempFolder folder;
    QWidget window;
    // Takes the address of `window`, which is therefore declared before it and destroyed after it.
    ConfigurationDialogs dialogs{&window};
    QStringList offered;
};

TEST_F(DialogsTest, BothDialogsOfferConfigurationFiles) {
    std::vector<QFileDialog::AcceptMode> modes;
    dialogs.setRunner([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(), (QStringList{QString::fromUtf8("Kestrin súbor (*.kst)"),
                                                     QString::fromUtf8("Všeky súbory (*.*)")}));
        EXPECT_EQ(dialog.selectedNameFilter(), QString::fromUtf8("Kestrin súbor (*.kst)"));
        EXPECT_EQ(dialog.defaultSuffix(), "kst");
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.parentWidget(), &window);
        modes.push_back(dialog.acceptMode());
        // An empty optional stands for a cancelled dialog, so both calls below return without
        // showing anything.
        return std::optional<QString>();
    });
    EXPECT_EQ(dialogs.chooseSaveName(), std::nullopt);
    EXPECT_EQ(dialogs.chooseOpenName(), std::nullopt);
    EXPECT_EQ(modes, (std::vector{QFileDialog::AcceptSave, QFileDialog::AcceptOpen}));
    // The dialogs have the window as parent; one left behind would live as long as the window
    // does.
    EXPECT_TRUE(window.findChildren<QFileDialog*>().isEmpty());
}

TEST_F(DialogsTest, SaveAddsTheExtensionAndEachDialogOffersItsLastName) {
    playUser([](QFileDialog& dialog) { typeAndAccept(dialog, "first"); });
    EXPECT_EQ(dialogs.chooseSaveName(), folder.file("first.kst"));

    // Cancelling gives no name, but `offered` still records what the dialog proposed: the name
    // accepted in the run before.
    playUser([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.chooseSaveName(), std::nullopt);
    EXPECT_EQ(offered, QStringList{QString::fromStdString(folder.file("first.kst"))});

    // Open accepts a name without a file behind it; the failure comes later, when the file is
    // read. Save's last name must not turn up here, as the two dialogs remember separately.
    playUser([](QFileDialog& dialog) { typeAndAccept(dialog, "absent.kst"); });
    EXPECT_EQ(dialogs.chooseOpenName(), folder.file("absent.kst"));
    EXPECT_FALSE(offered.contains(QString::fromStdString(folder.file("first.kst"))));

    playUser([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.chooseOpenName(), std::nullopt);
    EXPECT_EQ(offered, QStringList{QString::fromStdString(folder.file("absent.kst"))});
}

TEST_F(DialogsTest, SaveAsksBeforeReplacingAFile) {
    writeBytes(folder.file("kept.kst"), "[Old]\r\n");
    bool asked = false;
    playUser([&](QFileDialog& dialog) {
        // Queued ahead of typeAndAccept(), which does not return while the prompt is up.
        answerPrompt(QMessageBox::No, asked);
        typeAndAccept(dialog, "kept");
        // Still open after "No".
        QTimer::singleShot(0, [&dialog] { dialog.reject(); });
    });
    EXPECT_EQ(dialogs.chooseSaveName(), std::nullopt);
    EXPECT_TRUE(asked);

    asked = false;
    playUser([&](QFileDialog& dialog) {
        answerPrompt(QMessageBox::Yes, asked);
        typeAndAccept(dialog, "kept");
    });
    EXPECT_EQ(dialogs.chooseSaveName(), folder.file("kept.kst"));
    EXPECT_TRUE(asked);
    // Choosing a name writes nothing, so the old bytes remain even after "Yes".
    EXPECT_EQ(readBytes(folder.file("kept.kst")), "[Old]\r\n");
}

TEST_F(DialogsTest, CommandsRunTheChosenFileOrNothing) {
    std::optional<QString> pick;
    // Captures `pick` by reference: assigning it below changes what the next command receives, and
    // an empty one means cancel.
    dialogs.setRunner([&](QFileDialog&) { return pick; });
    MemoryFields fields;
    fields.setText("editTCV1_1", "+421");
    const std::string path = folder.file("saved.kst");

    saveConfigurationCommand(dialogs, fields);
    EXPECT_FALSE(std::filesystem::exists(path));

    pick = QString::fromStdString(path);
    saveConfigurationCommand(dialogs, fields);
    EXPECT_NE(readBytes(path).find("editTCV1_1=+421\r\n"), std::string::npos);

    MemoryFields opened;
    std::vector<std::string> asked;
    bool mayReplace = false;
    // Consulted with the chosen path before the fields are overwritten; returning false stops the
    // opening.
    const auto replace = [&](const std::string& chosen) {
        asked.push_back(chosen);
        return mayReplace;
    };
    pick.reset();
    openConfigurationCommand(dialogs, opened, replace);
    EXPECT_TRUE(asked.empty()) << "a cancelled dialog asks nothing";
    pick = QString::fromStdString(path);
    // Refused: the question was asked once, the result carries no path and the field stays empty.
    EXPECT_FALSE(openConfigurationCommand(dialogs, opened, replace).path);
    EXPECT_EQ(asked, std::vector{path});
    EXPECT_EQ(opened.text("editTCV1_1"), "");
    mayReplace = true;
    EXPECT_EQ(openConfigurationCommand(dialogs, opened, replace).path, path);
    EXPECT_EQ(opened.text("editTCV1_1"), "+421");

    pick = QString::fromStdString(folder.file("missing.kst"));
    try {
        openConfigurationCommand(dialogs, opened, replace);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.what(), "Unable to read " + folder.file("missing.kst"));
    }
    // A failed read leaves the fields as they were, although replacing them was allowed.
    EXPECT_EQ(opened.text("editTCV1_1"), "+421");
}

// After a Save in place of the file was killed: its text torn, the previous
// one kept in the backup folder.
TEST_F(DialogsTest, OpenAndSaveOfATornFileAskWhichTextToKeep) {
    const std::string path = folder.file("a.kst");
    const std::string cache = folder.file("cache");
    const std::string old = "[TCV]\r\neditTCV1_1=+1\r\n";
    const std::string torn = "[TCV]\r\neditTCV1_1=+9";
    dialogs.setBackupFolder(cache);
    dialogs.setRunner([&](QFileDialog&) { return std::optional(QString::fromStdString(path)); });
    // One answer and what must follow from it. `taken` tells whether the command reports a path,
    // `backupLeft` whether the backup can still be found afterwards.
    struct Case {
        BackupChoice answer;
        bool saving;
        std::string fileHolds; // a part of it
        std::string fieldHolds;
        bool taken;
        bool backupLeft;
    };
    // The digit tells which text won: the backup has +1, the torn file +9 and the fields +5.
    // Opening with PreviousText thus ends with +1 in the field, with FileAsItIs +9, and with
    // Cancel the field keeps its +5.
    const Case cases[] = {
        {BackupChoice::PreviousText, false, old, "+1", true, false},
        {BackupChoice::FileAsItIs, false, torn, "+9", true, false},
        {BackupChoice::Cancel, false, torn, "+5", false, true},
        {BackupChoice::PreviousText, true, old, "+5", false, false}, // put back, nothing saved
        {BackupChoice::FileAsItIs, true, "editTCV1_1=+5\r\n", "+5", true, false},
        {BackupChoice::Cancel, true, torn, "+5", false, true},
    };
    for (const Case& c : cases) {
        writeBytes(path, old);
        // Device and inode name the backup, so the expected notice below is built from the same
        // two numbers: device 8 and inode 42 give "8-42" in the cache folder.
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        {
            // The block destroys the SaveBackup before the file is torn; the kept text has to
            // outlast the object, or the commands would have nothing to ask about.
            SaveBackup backup(cache, file);
            ASSERT_EQ(backup.keep(path, old, "[TCV]\r\neditTCV1_1=+2\r\n"), 0);
        }
        writeBytes(path, torn);
        MemoryFields fields;
        fields.setText("editTCV1_1", "+5");
        QStringList asked;
        dialogs.setBackupQuestion([&](const QString& notice, bool saving) {
            asked << notice;
            EXPECT_EQ(saving, c.saving);
            return c.answer;
        });
        const FileCommand done = c.saving ? saveConfigurationCommand(dialogs, fields)
                                          : openConfigurationFile(dialogs, fields, path);
        const std::string label =
            std::to_string(static_cast<int>(c.answer)) + " " + (c.saving ? "saving" : "opening");
        EXPECT_EQ(asked, QStringList{QString::fromStdString(
                             "A Save of " + path + " was cut short; its previous text is kept in " +
                             cache + "/" + std::to_string(file.st_dev) + "-" +
                             std::to_string(file.st_ino))})
            << label;
        EXPECT_EQ(done.path.has_value(), c.taken) << label;
        EXPECT_NE(readBytes(path).find(c.fileHolds), std::string::npos) << label;
        EXPECT_EQ(fields.text("editTCV1_1"), c.fieldHolds) << label;
        const std::optional<LeftBackup> left = findLeftBackup(cache, path);
        EXPECT_EQ(left.has_value(), c.backupLeft) << label;
        // After Cancel the backup is still there. It is removed so that the next case starts
        // without one.
        if (left) {
            discardBackup(cache, *left);
        }
    }
}

TEST_F(DialogsTest, TheQuestionWhichTextToKeepOffersEachTextAndCancel) {
    // Two captions lead to FileAsItIs, because that button is worded differently when saving.
    const std::pair<QString, BackupChoice> answers[] = {
        {"Keep the &previous text", BackupChoice::PreviousText},
        {"Keep the &file as it is", BackupChoice::FileAsItIs},
        {"&Save over it", BackupChoice::FileAsItIs},
        {"Cancel", BackupChoice::Cancel},
    };
    for (const auto& [button, choice] : answers) {
        const bool saving = button == "&Save over it";
        QString shown;
        // Queued first, as the question blocks until it is answered. `button` is copied by an init
        // capture because C++17 lambdas cannot capture a structured binding.
        QTimer::singleShot(0, [&, button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text() + "|" + box->informativeText() + "|" + box->defaultButton()->text();
            for (QAbstractButton* offered : box->buttons()) {
                if (offered->text() == button) {
                    offered->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            // Ends the modal call when no caption matched; otherwise the test would hang here.
            box->reject();
        });
        EXPECT_EQ(askWhichTextToKeep(&window, "A Save of a.kst was cut short", saving), choice)
            << button.toStdString();
        // The notice gains a full stop, and the previous text is the default button whether saving
        // or opening.
        EXPECT_EQ(shown, "A Save of a.kst was cut short.|Which text do you want to keep?|"
                         "Keep the &previous text");
    }
}

} // namespace
