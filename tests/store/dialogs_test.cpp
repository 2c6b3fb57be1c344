/*
 * Drives the save and open dialogs the way a user would and checks the names they return and the
 * commands built on them. Choosing a name blocks until the dialog closes, so the steps are queued
 * on a timer beforehand and run inside the dialog's own event loop. The last test puts a runner in
 * place of the shown dialog, which hands the commands a name or a refusal.
 */
#include "store/configurationdialogs.h"

#include "core/error.h"
#include "core/memoryfields.h"
#include "tempfolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs `step` once the dialog that is shown next is up. A dialog left open by
// a failing step is closed after a bound, so a test cannot hang.
void whenShown(const std::function<void()>& step) {
    QTimer::singleShot(0, step);
    QTimer::singleShot(10000, [] {
        // An overwrite prompt may lie on top of the dialog, so modal widgets are closed one after
        // another until none is left.
        while (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a dialog stayed open";
            modal->close();
        }
    });
}

// Types a name into the dialog and presses its accept button.
void typeAndAccept(QFileDialog& dialog, const QString& name) {
    // This is the object name of the edit in Qt's own file dialog; a native dialog has no such
    // child, and the check below would then fail.
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    // QFileDialog declares accept as protected, so it is called by its slot name.
    QMetaObject::invokeMethod(&dialog, "accept");
}

// Answers the overwrite prompt that the next accept raises.
void answerPrompt(QMessageBox::StandardButton answer, bool& asked) {
    // Must be queued before the accept, which does not return until the prompt is answered. The
    // flag is held by reference and has to outlive the timer.
    QTimer::singleShot(0, [answer, &asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = true;
        box->button(answer)->click();
    });
}

class DialogsTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Declared before the dialogs that are given it as parent, so it is destroyed after them.
    QWidget window;
    ConfigurationDialogs dialogs{&window};
    QString where = QString::fromStdString(folder.file(""));
};

TEST_F(DialogsTest, BothDialogsOfferConfigurationFiles) {
    for (QFileDialog* dialog : {&dialogs.saveDialog(), &dialogs.openDialog()}) {
        EXPECT_EQ(dialog->nameFilters(), (QStringList{QString::fromUtf8("Kestrin súbor (*.kst)"),
                                                      QString::fromUtf8("Všeky súbory (*.*)")}));
        EXPECT_EQ(dialog->selectedNameFilter(), QString::fromUtf8("Kestrin súbor (*.kst)"));
        EXPECT_EQ(dialog->defaultSuffix(), "kst");
        EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    }
    EXPECT_EQ(dialogs.saveDialog().acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialogs.openDialog().acceptMode(), QFileDialog::AcceptOpen);
}

TEST_F(DialogsTest, SaveAddsTheExtensionAndOffersTheLastName) {
    QFileDialog& save = dialogs.saveDialog();
    save.setDirectory(where);
    whenShown([&] { typeAndAccept(save, "first"); });
    EXPECT_EQ(dialogs.chooseSaveName(), folder.file("first.kst"));

    QStringList offered;
    whenShown([&] {
        // Read while the dialog is up, since the point is what it offers before anything is typed.
        // Rejecting it then yields no name but does not forget the last one.
        offered = save.selectedFiles();
        save.reject();
    });
    EXPECT_EQ(dialogs.chooseSaveName(), std::nullopt);
    EXPECT_EQ(offered, QStringList{QString::fromStdString(folder.file("first.kst"))});

    // The open dialog keeps a name of its own.
    QFileDialog& open = dialogs.openDialog();
    open.setDirectory(where);
    whenShown([&] {
        offered = open.selectedFiles();
        typeAndAccept(open, "absent.kst");
    });
    // The name is accepted although no such file exists; a missing file is reported only when it
    // is opened.
    EXPECT_EQ(dialogs.chooseOpenName(), folder.file("absent.kst"));
    EXPECT_FALSE(offered.contains(QString::fromStdString(folder.file("first.kst"))));
}

TEST_F(DialogsTest, SaveAsksBeforeReplacingAFile) {
    writeBytes(folder.file("kept.kst"), "[Old]\r\n");
    QFileDialog& save = dialogs.saveDialog();
    save.setDirectory(where);
    bool asked = false;
    whenShown([&] {
        // Accepting blocks in the prompt, so the answer is queued first. The rejection is queued
        // only after the accept has returned, so it reaches the save dialog and not the prompt.
        answerPrompt(QMessageBox::No, asked);
        typeAndAccept(save, "kept");
        // Still open after "No".
        QTimer::singleShot(0, [&] { save.reject(); });
    });
    EXPECT_EQ(dialogs.chooseSaveName(), std::nullopt);
    EXPECT_TRUE(asked);

    asked = false;
    whenShown([&] {
        answerPrompt(QMessageBox::Yes, asked);
        typeAndAccept(save, "kept");
    });
    EXPECT_EQ(dialogs.chooseSaveName(), folder.file("kept.kst"));
    EXPECT_TRUE(asked);
}

TEST_F(DialogsTest, CommandsRunTheChosenFileOrNothing) {
    std::optional<QString> pick;
    // Returning true stands for a pressed accept button. The pick is captured by reference, so the
    // test changes the outcome between commands by setting or clearing it.
    dialogs.setRunner([&](QFileDialog& dialog) {
        if (pick) {
            dialog.selectFile(*pick);
        }
        return pick.has_value();
    });
    MemoryFields fields;
    fields.setText("editTCV1_1", "+421");
    const std::string path = folder.file("saved.kst");

    saveConfigurationCommand(dialogs, fields);
    EXPECT_FALSE(std::filesystem::exists(path));

    pick = QString::fromStdString(path);
    saveConfigurationCommand(dialogs, fields);
    EXPECT_NE(readBytes(path).find("editTCV1_1=+421\r\n"), std::string::npos);

    MemoryFields opened;
    pick.reset();
    openConfigurationCommand(dialogs, opened);
    EXPECT_EQ(opened.text("editTCV1_1"), "");
    pick = QString::fromStdString(path);
    openConfigurationCommand(dialogs, opened);
    EXPECT_EQ(opened.text("editTCV1_1"), "+421");

    pick = QString::fromStdString(folder.file("missing.kst"));
    try {
        openConfigurationCommand(dialogs, opened);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.what(), "Unable to read " + folder.file("missing.kst"));
    }
    // The value loaded before is still there: the failed open has not cleared the fields.
    EXPECT_EQ(opened.text("editTCV1_1"), "+421");
}

} // namespace
