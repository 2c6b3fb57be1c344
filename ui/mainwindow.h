#pragma once

#include "archive/unitrecord.h"
#include "core/builder.h"
#include "core/image.h"
#include "link/serialport/portnames.h"
#include "link/serialport/vacomm.h"
#include "link/transfer/transferdriver.h"
#include "store/configfile.h"
#include "store/settingsstore.h"
#include "ui/configurationdialogs.h"
#include "ui/layout.h"
#include "ui/savequestion.h"
#include "ui/spinedit.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <memory>

class FieldAccess;
class MainWindowLayout;
class SentUnits;
class SheetShortcuts;
class TfOdoslat;
class WindowFields;

// The window's font, "MS Sans Serif" 8 pt, 11 pixels high. Where it is
// missing, Liberation Sans (or the machine's sans-serif font) stands in, drawn
// a little narrower so that the labels keep within the places the window
// gives them. Looked up in the font database: once the font configuration is
// read.
QFont windowFont();

struct MainWindowOptions {
    // The local date and time the image's clock record is built from.
    Clock clock = systemLocalTime;
    // The per-machine settings store: its serial device map lists ports, and
    // it remembers the chosen port.
    std::string registryPath = SettingsStore::defaultPath();
    // The system's port names for the port list at start, asked for once.
    SystemPortNames systemPorts = systemPortNames;
    // The relay-time boxes' repeat intervals and beep. Kept after the store's
    // path: GCC 12 in Release warns, falsely, of an uninitialised beep when a
    // member whose initialiser can throw follows it.
    SpinEditOptions spin;
    // Where Ctrl+P's print module is looked for; none: beside the program,
    // then where an install puts it.
    QStringList printModuleFolders;
};

// The programmer's main window, fHlavny: every configuration field in four
// coloured groups, the Save, Open and Send buttons, the port list and the
// hidden record panel. It owns the image of the run, the serial port to the
// dialer, the driver of the transfer over it and the send dialog that shows
// it.
class TfHlavny : public QWidget {
    Q_OBJECT
public:
    explicit TfHlavny(MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~TfHlavny() override;

    // Builds the image from the fields; an error stops it where it arises.
    void fill();
    // Reopens the serial port on the port chosen in the port list.
    void Initialize();
    // Send: reopens the port, builds the image and shows the send dialog
    // until the transfer ends. A transfer that stopped early is reported.
    void btnOdoslatClick();

    // Start-up: lists the ports (the system's as the options give them) and
    // restores the remembered choice.
    void FormCreate();
    // The user's pick of a port: reopens the port, then remembers the choice.
    void comboPortChange();
    // The port list about to be looked at: the ports listed again, with what
    // the system knows of each; the port is not reopened, nothing remembered.
    void refreshPorts();

    // Save and Open: every field into a configuration file chosen in the save
    // dialog, or back from one chosen in the open dialog.
    void btnUlozitClick();
    void btnOtvoritClick();
    // Opens the configuration file at `path` (the file system's encoding) as
    // Open does, without its dialog: a file given at start, or dropped. Before
    // it takes away fields that differ from what was last opened or saved,
    // the user is asked whether to save them first, the question naming the
    // file as `by` brought it.
    void openFile(const std::string& path, FieldsReplacedBy by = FieldsReplacedBy::Opening);

    // Every field; the pages not shown at start are built first if the first
    // frame has not yet been drawn.
    FieldAccess& fields();

protected:
    // Closing asks first whether to save fields that differ from what was
    // last opened or saved; Cancel, or a Save that did not save, keeps the
    // window open.
    void closeEvent(QCloseEvent* event) override;

private:
    // The tests' look at the window's parts.
    friend class TfHlavnyProbe;

    // The send dialog, built when first needed: by the first Send, or when
    // the port is first opened, since the port's failures reach the user
    // through it from then on.
    TfOdoslat& sendDialog();
    // Builds the second pages and connects their controls, then takes the
    // fields' start state as the one saved; nothing once done.
    void completeWindow();
    // What was last opened or saved, the whole window built first.
    SavedConfiguration& saved();
    // The chain rules on the phone numbers among the children of `root`.
    void connectRules(QWidget& root);
    // Save as btnUlozitClick does; whether the fields were saved.
    bool save();
    // Whether the fields may be taken away by `by` (opening the file at
    // `path`, or closing): they hold what was last opened or saved, or the
    // user discards them, or saves them when asked.
    bool mayReplaceFields(FieldsReplacedBy by, const std::string& path = {});
    // The file a Save or an Open wrote or read, if it did: the fields now
    // hold what it holds, and the caption names it.
    void taken(const FileCommand& done);
    // The caption names the file last opened or saved (the application's
    // title alone before either), marked while the fields differ from it.
    void showFileState();
    // The archive Send records each unit in, made at the first Send.
    SentUnits& sentUnits();
    // Ctrl+H: the archive's units in a dialog; Open takes the chosen unit's
    // configuration as it was sent into the fields, as Open takes a file.
    void showHistory();
    // The configuration an archived unit was sent, into the fields, once the
    // unsaved-work question allows it; the fields then count as saved in no
    // file.
    void openSentConfiguration(const UnitRecord& unit);
    // The unit the send dialog's transfer programmed, completely or not,
    // given to the archive; nothing when it was cancelled before the dialer
    // answered, no record being written.
    void recordUnit(double seconds);
    void fieldChanged();

    MainWindowOptions options_;
    ImageTable table_;
    // The serial port to the dialer.
    TVaComm VaComm;
    TransferDriver driver_;
    // Built on first need, hidden until Send shows it; gone before the
    // driver it shows.
    std::unique_ptr<TfOdoslat> fOdoslat_;
    std::unique_ptr<MainWindowLayout> layout_;
    WindowControls controls_;
    // Once the whole window is built.
    std::unique_ptr<WindowFields> fields_;
    ConfigurationDialogs dialogs_{this};
    SheetShortcuts* sheets_ = nullptr; // a child of the window
    std::unique_ptr<SavedConfiguration> saved_;
    std::unique_ptr<SentUnits> sentUnits_;
    LocalTime sentClock_{}; // of the clock record last built
    bool fileStatePending_ = false;
};
