#include "ui/mainwindow.h"

#include "link/senddialog/odoslat.h"

#include "distinctvalues.h"
#include "pty.h"
#include "tempfolder.h"
#include "ui/errorbox.h"

#include "mainwindowprobe.h"
#include "store/devicemap.h"
#include "store/portmemory.h"
#include "ui/portlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

// Main windows over a settings store of their own; error boxes are recorded.
class PersistenceWindowTest : public ::testing::Test {
protected:
    // The hook holds a pointer to this fixture, so TearDown has to clear it before `errors` is
    // destroyed.
    void SetUp() override {
        setErrorBoxHook([this](QWidget*, const QString&, const QString& text, const QString&) {
            errors.push_back(text.toStdString());
        });
    }
    void TearDown() override { setErrorBoxHook({}); }

    std::unique_ptr<TfHlavny> makeWindow() {
        MainWindowOptions options;
        options.registryPath = registry;
        auto window = std::make_unique<TfHlavny>(options);
        TfHlavnyProbe(*window).vaComm().setClosePause(std::chrono::milliseconds(0));
        return window;
    }

    // The dialogs of `window` accept `path` without showing.
    static void chooseWith(TfHlavny& window, const std::string& path) {
        TfHlavnyProbe(window).configurationDialogs().setRunner(
            [path](QFileDialog&) { return std::optional(QString::fromStdString(path)); });
    }

    TempFolder folder;
    // Built from `folder`, which must therefore stay declared above it. A test that wants another
    // store assigns this before makeWindow, which passes it on to the window.
    std::string registry = folder.file("registry.reg");
    std::vector<std::string> errors;
};

class PortWindowTest : public PersistenceWindowTest {
protected:
    // Lists ports in the store's device map, as the simulated dialer does.
    void listInDeviceMap(const std::vector<std::string>& ports) {
        auto key = SettingsStore(registry).openKey(DeviceMapKey, true);
        for (std::size_t i = 0; i < ports.size(); ++i) {
            key->writeValues({{"Test" + std::to_string(i), encodeString(ports[i])}});
        }
    }

    // The user picks the item of that name in the port list.
    static void pick(TfHlavny& window, const std::string& name) {
        QComboBox* list = TfHlavnyProbe(window).portList();
        const int position = list->findText(QString::fromStdString(name));
        ASSERT_GE(position, 0) << name;
        list->setCurrentIndex(position);
        emit list->activated(position);
    }

    std::unique_ptr<SettingsKey> remembered() {
        // Read through a store object opened afresh on each call, so the tests see what reached
        // the store and not what a window still holds.
        return SettingsStore(registry).openKeyReadOnly(PortKeyPath);
    }

    TestPty pty;
};

TEST_F(PortWindowTest, APickThatOpensIsRememberedAndRestored) {
    listInDeviceMap({pty.path()});
    auto window = makeWindow();
    QComboBox* list = TfHlavnyProbe(*window).portList();
    const int position = list->findText(QString::fromStdString(pty.path()));
    ASSERT_GT(position, -1);
    EXPECT_EQ(list->currentIndex(), 0);
    // A selection made from code is no pick.
    list->setCurrentIndex(position);
    EXPECT_FALSE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_FALSE(remembered()->valueExists("COM"));

    pick(*window, pty.path());
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_EQ(remembered()->readString("COM"), pty.path());
    EXPECT_EQ(remembered()->readInteger("COMI"), static_cast<std::uint32_t>(position));

    window.reset();
    auto restarted = makeWindow();
    EXPECT_EQ(TfHlavnyProbe(*restarted).portList()->currentIndex(), position);
    EXPECT_FALSE(TfHlavnyProbe(*restarted).vaComm().IsPortOpen());
}

// The send dialog is the view of the port's events: it is built when the port
// first opens, by a pick or by Send, and not before; once built it stays the
// one dialog.
TEST_F(PortWindowTest, TheSendDialogIsBuiltWhenThePortFirstOpens) {
    listInDeviceMap({pty.path()});
    auto window = makeWindow();
    EXPECT_TRUE(window->findChildren<TfOdoslat*>().isEmpty());

    pick(*window, pty.path());
    ASSERT_TRUE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    const QList<TfOdoslat*> built = window->findChildren<TfOdoslat*>();
    ASSERT_EQ(built.size(), 1);
    EXPECT_FALSE(built[0]->isVisible());

    pick(*window, pty.path());
    EXPECT_EQ(window->findChildren<TfOdoslat*>(), built);
    EXPECT_EQ(&TfHlavnyProbe(*window).sendDialog(), built[0]);
}

TEST_F(PortWindowTest, APickThatFailsKeepsThePreviousChoice) {
    const std::string missing = folder.file("no-such-port");
    listInDeviceMap({pty.path(), missing});
    auto window = makeWindow();
    pick(*window, pty.path());
    const int position = TfHlavnyProbe(*window).portList()->currentIndex();
    pick(*window, missing);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(missing), std::string::npos) << errors[0];
    EXPECT_EQ(TfHlavnyProbe(*window).portList()->currentText().toStdString(), missing);
    EXPECT_EQ(remembered()->readString("COM"), pty.path());

    window.reset();
    EXPECT_EQ(TfHlavnyProbe(*makeWindow()).portList()->currentIndex(), position);
}

TEST_F(PortWindowTest, AStoreThatCannotBeOpenedIsSilent) {
    registry = folder.file("none/registry.reg");
    auto window = makeWindow();
    TfHlavnyProbe(*window).portList()->addItem(QString::fromStdString(pty.path()));
    pick(*window, pty.path());
    EXPECT_TRUE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("none")));
}

TEST_F(PortWindowTest, ARememberedValueOfTheWrongTypeIsShownAtStart) {
    listInDeviceMap({pty.path()});
    SettingsStore(registry)
        .openKey(PortKeyPath, true)
        ->writeValues({{"COM", encodeDword(1)}, {"COMI", encodeDword(1)}});
    auto window = makeWindow();
    EXPECT_EQ(errors, std::vector<std::string>{"Invalid data type for 'COM'"});
    EXPECT_EQ(TfHlavnyProbe(*window).portList()->currentIndex(), 0);
}

TEST_F(PersistenceWindowTest, SaveThenOpenRestoresEveryField) {
    const std::string path = folder.file("whole.kst");
    auto saving = makeWindow();
    fillEveryFieldDistinctly(saving->fields());
    saving->fields().setText("MemoDTMFZAP2", "12\r\n34");
    chooseWith(*saving, path);
    QTest::mouseClick(TfHlavnyProbe(*saving).saveButton(), Qt::LeftButton);

    auto opening = makeWindow();
    chooseWith(*opening, path);
    QTest::mouseClick(TfHlavnyProbe(*opening).openButton(), Qt::LeftButton);
    expectSameFields(saving->fields(), opening->fields());
    EXPECT_EQ(opening->fields().text("MemoDTMFZAP2"), "12\r\n34");
    EXPECT_TRUE(errors.empty());
}

TEST_F(PersistenceWindowTest, FailuresShowTheirMessageAndChangeNothing) {
    auto window = makeWindow();
    fillEveryFieldDistinctly(window->fields());
    const std::string missing = folder.file("missing.kst");
    chooseWith(*window, missing);
    // The filled fields are discarded when Open asks, and still kept when
    // the file cannot be read.
    QTimer discard;
    QObject::connect(&discard, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->button(QMessageBox::Discard)->click();
        }
    });
    discard.start(5);
    QTest::mouseClick(TfHlavnyProbe(*window).openButton(), Qt::LeftButton);
    discard.stop();
    const std::string unwritable = folder.file("none/x.kst");
    chooseWith(*window, unwritable);
    QTest::mouseClick(TfHlavnyProbe(*window).saveButton(), Qt::LeftButton);

    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to read " + missing + ".",
                                                "Unable to write to " + unwritable + "."}));
    auto untouched = makeWindow();
    fillEveryFieldDistinctly(untouched->fields());
    expectSameFields(untouched->fields(), window->fields());
}

// The port list is read again each time it drops down or gets the focus.
class PortRefreshTest : public PortWindowTest {
protected:
    // The list as the user would see it dropped down.
    QStringList droppedDown(TfHlavny& window) {
        QComboBox* list = TfHlavnyProbe(window).portList();
        list->showPopup();
        QStringList names;
        for (int i = 0; i < list->count(); ++i) {
            names << list->itemText(i);
        }
        list->hidePopup();
        return names;
    }

    std::string storeBytes() const { return readBytes(registry); }

    // Exists from the start but is not in the device map, so it stays out of the list until a test
    // enters it.
    TestPty plugged;
};

TEST_F(PortRefreshTest, DroppingDownListsThePortsOfNowAndKeepsTheChoice) {
    listInDeviceMap({pty.path()});
    auto window = makeWindow();
    QComboBox* list = TfHlavnyProbe(*window).portList();
    pick(*window, pty.path());
    ASSERT_TRUE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_FALSE(droppedDown(*window).contains(QString::fromStdString(plugged.path())));

    // The cable is plugged in: the new port is offered, the choice stays,
    // the open port is left as it is and the store is not written.
    listInDeviceMap({pty.path(), plugged.path()});
    const std::string before = storeBytes();
    const auto written = std::filesystem::last_write_time(registry);
    const QStringList names = droppedDown(*window);
    EXPECT_TRUE(names.contains(QString::fromStdString(plugged.path())));
    EXPECT_EQ(names.indexOf(QString::fromStdString(plugged.path())),
              names.indexOf(QString::fromStdString(pty.path())) + 1)
        << "the order of the list";
    EXPECT_EQ(list->currentText().toStdString(), pty.path());
    EXPECT_TRUE(TfHlavnyProbe(*window).vaComm().IsPortOpen());
    EXPECT_EQ(TfHlavnyProbe(*window).vaComm().DeviceName(), pty.path());
    EXPECT_EQ(storeBytes(), before);
    EXPECT_EQ(std::filesystem::last_write_time(registry), written);
    // The closed list shows bare names: a pseudo-terminal has no details.
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_FALSE(list->itemText(i).contains(' ')) << list->itemText(i).toStdString();
    }
    EXPECT_EQ(list->itemData(list->currentIndex(), PortList::DetailsRole).toString(), "");

    // Picking the new port works as before.
    pick(*window, plugged.path());
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(TfHlavnyProbe(*window).vaComm().DeviceName(), plugged.path());
    EXPECT_EQ(remembered()->readString("COM"), plugged.path());
    EXPECT_EQ(remembered()->readInteger("COMI"), static_cast<std::uint32_t>(list->currentIndex()));

    // It is unplugged: no longer offered, and nothing is left selected.
    SettingsStore store(registry);
    unlistPort(store, "Test1");
    EXPECT_FALSE(droppedDown(*window).contains(QString::fromStdString(plugged.path())));
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(remembered()->readString("COM"), plugged.path()) << "the refresh remembers nothing";
}

// The drop-down's item view is made when the list is first filled with
// details or dropped down, not with the list, and then draws each port's
// details beside its name.
TEST(PortListDropDown, MadeWhenFirstNeededAndWideEnoughForTheDetails) {
    PortList list(nullptr);
    list.addItem("ttyS0");
    // Searched for among the children because view() would itself create the item view and spoil
    // the check.
    EXPECT_EQ(list.findChild<QAbstractItemView*>(), nullptr);
    const std::string details = "USB Serial, QinHeng Electronics, USB 1a86:7523";
    // Details are matched to names by position; the empty first entry means ttyS0 has none.
    refreshPortList(list, {"ttyS0", "ttyUSB0"}, {"", details});
    const QFontMetrics metrics(list.view()->font());
    EXPECT_GT(list.view()->minimumWidth(),
              metrics.horizontalAdvance(QString::fromStdString("ttyUSB0 " + details)));
}

TEST_F(PortRefreshTest, TheKeyboardOnTheClosedListMeetsThePortsOfNow) {
    listInDeviceMap({pty.path()});
    auto window = makeWindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    listInDeviceMap({pty.path(), plugged.path()});
    QComboBox* list = TfHlavnyProbe(*window).portList();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(list->currentText().toStdString(), plugged.path());
    EXPECT_EQ(TfHlavnyProbe(*window).vaComm().DeviceName(), plugged.path());
    EXPECT_EQ(remembered()->readString("COM"), plugged.path());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(remembered()->readString("COM"), pty.path());
}

} // namespace
