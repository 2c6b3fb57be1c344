#pragma once

#include "core/fields.h"
#include "mainwindowprobe.h"
#include "support.h"
#include "ui/colours.h"
#include "ui/mainwindow.h"
#include "ui/memoedit.h"
#include "ui/recentfiles.h"
#include "ui/windowfields.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Fills every position of a chain, as loading a file would.
inline void fillChain(FieldAccess& fields, const NumberChain& chain) {
    for (int n = 1; n <= chain.length; ++n) {
        fields.setText(chain.fieldName(n), std::to_string(100 + n));
    }
}

// A shown, active main window with a fixed clock, quick repeats and a counted
// beep, its print module taken from the build; errors go to a recorder.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts as a user who never opened or saved a file.
        QFile::remove(RecentFiles::settingsPath());
        MainWindowOptions options;
        options.clock = [] { return LocalTime{2024, 3, 3, 9, 5}; };
        options.spin.repeatDelayMs = 40;
        options.spin.repeatIntervalMs = 10;
        options.spin.beep = [this] { ++beeps; };
        options.registryPath = registryPath();
        options.printModuleFolders = {QStringLiteral(TARVIK_PRINT_MODULE_DIR)};
        window = std::make_unique<TfHlavny>(options);
        // Save and Open cancel their dialogs at once instead of waiting for a user.
        TfHlavnyProbe(*window).configurationDialogs().setRunner(
            [](QFileDialog&) { return std::optional<QString>(); });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    FieldAccess& fields() { return window->fields(); }

    QWidget* control(std::string_view name) {
        QWidget* found = findControl(*window, name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    template <class Widget> Widget* as(std::string_view name) {
        auto* widget = qobject_cast<Widget*>(control(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* edit(std::string_view name) { return as<QLineEdit>(name); }
    MemoEdit* memo(std::string_view name) { return as<MemoEdit>(name); }

    // Types into a field as the user does; the field takes the focus first.
    void type(std::string_view name, const QString& keys) {
        QWidget* field = control(name);
        field->setFocus();
        QTest::keyClicks(field, keys);
    }
    void pressKey(std::string_view name, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* field = control(name);
        field->setFocus();
        QTest::keyClick(field, key, modifiers);
    }
    // Empties a field with Ctrl+A and Backspace.
    void erase(std::string_view name) {
        pressKey(name, Qt::Key_A, Qt::ControlModifier);
        pressKey(name, Qt::Key_Backspace);
    }

    bool isWhite(std::string_view name) { return background(name) == windowColour(); }
    bool isGrey(std::string_view name) { return background(name) == greyedColour(); }

    // A settings store of the test's own, never the machine's.
    std::string registryPath() const { return storeFolder.filePath("registry.reg").toStdString(); }

    QTemporaryDir storeFolder;
    std::unique_ptr<TfHlavny> window;
    ErrorRecorder errors;
    int beeps = 0;

private:
    QColor background(std::string_view name) {
        return control(name)->palette().color(QPalette::Active, QPalette::Base);
    }
};
