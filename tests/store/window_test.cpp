/*
 * Drives the main window's open and save buttons with simulated clicks. A runner answers for the
 * file dialogs with a fixed path, and a hook collects error texts in a list, so nothing waits for
 * a user. Fields are then compared between separate windows.
 */
#include "ui/mainwindow.h"

#include "fieldvalues.h"
#include "tempfolder.h"
#include "ui/errorbox.h"

#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Main windows over a settings store of their own; error boxes are recorded.
class PersistenceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setErrorBoxHook([this](QWidget*, const QString&, const QString& text) {
            errors.push_back(text.toStdString());
        });
    }
    // The hook holds this fixture's address, so it is cleared before the fixture goes.
    void TearDown() override { setErrorBoxHook({}); }

    std::unique_ptr<TfHlavny> makeWindow() {
        MainWindowOptions options;
        return std::make_unique<TfHlavny>(options);
    }

    // The dialogs of `window` accept `path` without showing.
    static void chooseWith(TfHlavny& window, const std::string& path) {
        window.configurationDialogs().setRunner(
            [path](QFileDialog&) { return std::optional(QString::fromStdString(path)); });
    }

    TempFolder folder;
    std::vector<std::string> errors;
};

TEST_F(PersistenceWindowTest, SaveThenOpenRestoresEveryField) {
    const std::string path = folder.file("whole.kst");
    auto saving = makeWindow();
    fillEveryField(saving->fields());
    // Set last, so that the filling cannot overwrite it; the CR LF has to survive the file.
    saving->fields().setText("MemoDTMFZAP2", "12\r\n34");
    chooseWith(*saving, path);
    QTest::mouseClick(saving->saveButton(), Qt::LeftButton);

    // A second window, so that the values it shows have to come from the file.
    auto opening = makeWindow();
    chooseWith(*opening, path);
    QTest::mouseClick(opening->openButton(), Qt::LeftButton);
    expectSameFields(saving->fields(), opening->fields());
    EXPECT_EQ(opening->fields().text("MemoDTMFZAP2"), "12\r\n34");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PersistenceWindowTest, FailuresShowTheirMessageAndChangeNothing) {
    auto window = makeWindow();
    fillEveryField(window->fields());
    const std::string missing = folder.file("missing.kst");
    chooseWith(*window, missing);
    QTest::mouseClick(window->openButton(), Qt::LeftButton);
    // The folder none does not exist, so the save cannot create its file.
    const std::string unwritable = folder.file("none/x.kst");
    chooseWith(*window, unwritable);
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);

    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to read " + missing + ".",
                                                "Unable to write to " + unwritable + "."}));
    // A third window, filled the same way and never clicked, gives the values to expect; this
    // needs fillEveryField to write the same values each time.
    auto untouched = makeWindow();
    fillEveryField(untouched->fields());
    expectSameFields(untouched->fields(), window->fields());
}

} // namespace
