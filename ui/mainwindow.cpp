/*
 * Runs the main window: it connects the laid-out controls to sending, saving, opening, the port
 * list and the history of sent units. Sending copies the fields into table_, runs the send dialog
 * over the driver and then archives the outcome. The window starts incomplete; fields_ and saved_
 * exist only after completeWindow, so the code reaches them through fields() and saved(), which
 * complete it first. Actions that replace the fields ask mayReplaceFields beforehand and update
 * the saved state and caption afterwards.
 */
#include "mainwindow.h"

#include "archive/archive.h"
#include "core/error.h"
#include "link/senddialog/odoslat.h"
#include "link/serialport/portdetails.h"
#include "sheet/digest.h"
#include "store/devicemap.h"
#include "store/filereplace.h"
#include "ui/chainhandlers.h"
#include "ui/colours.h"
#include "ui/errorbox.h"
#include "ui/filedrop.h"
#include "ui/firstframe.h"
#include "ui/fitscreen.h"
#include "ui/historydialog.h"
#include "ui/portlist.h"
#include "ui/savequestion.h"
#include "ui/sentunits.h"
#include "ui/sheetshortcuts.h"
#include "ui/text.h"
#include "ui/windowfields.h"

#include "buildinfo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTabWidget>

namespace {

constexpr QSize ClientSize{794, 576};
const QColor WindowBackground(221, 255, 238);

const QString WindowFontFamily = QStringLiteral("MS Sans Serif");

// A push button's access key shows the button pressed for a moment before it
// clicks; this one clicks at once, as a mouse click does.
class ClickAtOnceOnAccessKey : public QObject {
public:
    // The button is both parent and watched object, so the filter lives exactly as long as the
    // button it refers to.
    explicit ClickAtOnceOnAccessKey(QAbstractButton& button) : QObject(&button), button_(button) {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) {
            return false;
        }
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->isAmbiguous() || shortcut->key() != button_.shortcut()) {
            return false; // the button's own handling: focus for a key two controls share
        }
        // Returning true after the click keeps the event from the button, which would otherwise
        // click a second time through its own handling.
        button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
};

// The name of the file at `path` (the file system's encoding), as the caption
// and the save question show it.
QString fileName(const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

} // namespace

QFont windowFont() {
    QFont font;
    font.setFamilies({WindowFontFamily, QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // QFontInfo tells which family the system really matched. Any substitute is narrowed to 94
    // percent of its width, because the controls stand at fixed pixel positions.
    if (QFontInfo(font).family() != WindowFontFamily) {
        font.setStretch(94);
    }
    return font;
}

TfHlavny::TfHlavny(MainWindowOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      options_(std::move(options)), driver_(table_, VaComm) {
    setObjectName("fHlavny");
    setWindowTitle(ApplicationTitle);
    setFont(windowFont());
    setFixedSize(ClientSize);
    setAreaColour(*this, WindowBackground);

    layout_ = std::make_unique<MainWindowLayout>(*this, table_, options_.spin);
    controls_ = layout_->controls();
    // Covers the pages built so far; completeWindow does the same for the second pages.
    connectRules(*this);
    // The pages not shown at start follow the first frame, or come at once
    // when a page control turns to one before it.
    const auto complete = [this] { guarded(this, [this] { completeWindow(); }); };
    new AfterFirstFrame(*this, complete);
    for (QTabWidget* pages : findChildren<QTabWidget*>()) {
        connect(pages, &QTabWidget::currentChanged, this, complete);
    }
    connect(controls_.send, &QPushButton::clicked, this, &TfHlavny::btnOdoslatClick);
    new ClickAtOnceOnAccessKey(*controls_.send);
    connect(controls_.save, &QPushButton::clicked, this, &TfHlavny::btnUlozitClick);
    connect(controls_.open, &QPushButton::clicked, this, &TfHlavny::btnOtvoritClick);
    connect(controls_.port, &QComboBox::activated, this, &TfHlavny::comboPortChange);
    // The cast is unchecked: the layout must have created the port control as a PortList.
    connect(static_cast<PortList*>(controls_.port), &PortList::refreshWanted, this,
            &TfHlavny::refreshPorts);
    new ConfigurationDrop(*this, [this](const QString& path) {
        openFile(QFile::encodeName(path).toStdString(), FieldsReplacedBy::Dropping);
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, this,
            &TfHlavny::showHistory);
    // Fills the table it is handed and leaves sentClock_ alone, unlike fill().
    sheets_ = new SheetShortcuts(
        *this, dialogs_,
        [this](ImageTable& table) { ImageBuilder(options_.clock).fill(fields(), table); },
        options_.printModuleFolders);

    // Must follow the creation of the controls, since a screen too small for the plan moves the
    // existing children into a scroll area: an available height of 560 is less than the 576
    // needed. That case also replaces the fixed size set above.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        fitToScreen(*this, ClientSize, screen->availableGeometry());
    }
    controls_.send->setFocus();
    FormCreate();
}

TfHlavny::~TfHlavny() = default;

// Reads the clock once and gives the builder that same value, so the time recorded with the unit
// is the one used for the image, even if the second changes in between.
void TfHlavny::fill() {
    const LocalTime now = options_.clock();
    sentClock_ = now;
    ImageBuilder([now] { return now; }).fill(fields(), table_);
}

// Closes a port that is still open before changing the device name, so the new name takes effect
// with the opening. Used both before a send and when a port is picked.
void TfHlavny::Initialize() {
    if (VaComm.IsPortOpen()) {
        VaComm.ClosePort();
    }
    VaComm.setDeviceName(toBytes(controls_.port->currentText()));
    sendDialog(); // the view of the port's events once it is open
    VaComm.OpenPort();
}

TfOdoslat& TfHlavny::sendDialog() {
    if (!fOdoslat_) {
        fOdoslat_ = std::make_unique<TfOdoslat>(driver_, this, showError);
    }
    return *fOdoslat_;
}

// The order matters: the port is opened and the table filled before the dialog runs, and the unit
// is recorded before a failure is thrown, so that failed transfers reach the archive too.
void TfHlavny::btnOdoslatClick() {
    guarded(this, [this] {
        Initialize();
        fill();
        QElapsedTimer took;
        took.start();
        sendDialog().exec();
        // Milliseconds become seconds, 4250 giving 4.25; the time covers the whole run of the
        // modal dialog.
        recordUnit(static_cast<double>(took.elapsed()) / 1000);
        if (const auto& failure = driver_.transfer().failure()) {
            throw AppError(*failure);
        }
    });
}

SentUnits& TfHlavny::sentUnits() {
    if (!sentUnits_) {
        sentUnits_ = std::make_unique<SentUnits>(*controls_.send);
    }
    return *sentUnits_;
}

void TfHlavny::recordUnit(double seconds) {
    const Transfer& transfer = driver_.transfer();
    const std::optional<Failure>& failure = transfer.failure();
    // Without a failure, only a position beyond the last record counts as finished. A transfer
    // that stopped earlier, with no failure, leaves no entry.
    if (!failure && transfer.transferPosition() <= ImageTable::Last) {
        return;
    }
    // The text Save writes over the file last opened or saved, which keeps
    // what else the file holds; without one, the text of a new file.
    const std::string& path = saved().path();
    IniDocument file;
    if (!path.empty()) {
        try {
            // When reading throws, the assignment has not happened and file stays empty.
            file = IniDocument(readFileBytes(path));
        } catch (const AppError&) {
            // Gone since: the text Save would write anew.
        }
    }
    UnitRecord unit = endedUnit();
    unit.configuration = QByteArray::fromStdString(savedText(fields(), std::move(file)));
    // Digests table_, so fill() must have run for this unit; the same holds for sentClock_ below.
    unit.sha256 = QString::fromStdString(configurationDigest(table_));
    unit.file = QFile::decodeName(path.c_str());
    unit.port = controls_.port->currentText();
    unit.result = failure ? QStringLiteral("failed") : QStringLiteral("programmed");
    // A failure gives the record it names, a success the last one of the table.
    unit.record = failure ? failure->record : ImageTable::Last;
    unit.seconds = seconds;
    unit.version = QString::fromLatin1(ProgrammerVersion);
    unit.clock = QString::fromStdString(clockText(sentClock_));
    sentUnits().record(std::move(unit));
}

void TfHlavny::showHistory() {
    guarded(this, [this] {
        const ArchiveLocation location = SentUnits::archiveLocation();
        HistoryDialog dialog(Archive(location).units(), location.text(), this);
        if (dialog.exec() == QDialog::Accepted) {
            if (const std::optional<UnitRecord> unit = dialog.chosen()) {
                openSentConfiguration(*unit);
            }
        }
    });
}

// Asks about unsaved changes first, then loads the archived text into the fields. The empty path
// given to taken stands for fields that come from no file, so the caption must be refreshed after
// it, not before.
void TfHlavny::openSentConfiguration(const UnitRecord& unit) {
    if (!mayReplaceFields(FieldsReplacedBy::Opening, QFile::encodeName(unit.file).toStdString())) {
        return;
    }
    readConfiguration(IniDocument(unit.configuration.toStdString()), fields());
    saved().taken({});
    showFileState();
}

// Completing first means that callers also reach the fields of the second pages, even before the
// first frame has been drawn.
FieldAccess& TfHlavny::fields() {
    completeWindow();
    return *fields_;
}

// May be called any number of times: by the first frame, by a page turn or by fields() and
// saved(). A set fields_ marks the work as done.
void TfHlavny::completeWindow() {
    if (fields_) {
        return;
    }
    for (QWidget* page : layout_->buildSecondPages()) {
        connectRules(*page);
    }
    // The order is fixed: the pages must stand before the field access over the window is made,
    // saved_ refers to *fields_, and changes are watched last because fieldChanged leads to
    // saved().
    fields_ = std::make_unique<WindowFields>(*this);
    saved_ = std::make_unique<SavedConfiguration>(*fields_);
    fields_->whenAnyChanges(*this, [this] { fieldChanged(); });
}

SavedConfiguration& TfHlavny::saved() {
    completeWindow();
    return *saved_;
}

void TfHlavny::connectRules(QWidget& root) {
    // The fields are looked up when a rule asks for them, not here; at this point fields_ does not
    // exist yet.
    connectChainHandlers(root, *this, [this]() -> FieldAccess& { return fields(); });
}

void TfHlavny::FormCreate() {
    guarded(this, [this] {
        SettingsStore store(options_.registryPath);
        fillPortList(*controls_.port, ::portList(options_.systemPorts(), store), store);
    });
}

// Names and details are asked from the system anew, and the settings are read again, so ports
// plugged in since the start can appear.
void TfHlavny::refreshPorts() {
    guarded(this, [this] {
        SettingsStore store(options_.registryPath);
        const std::vector<std::string> names = ::portList(systemPortNames(), store);
        std::vector<std::string> details;
        for (const PortDetails& port : systemPortDetails(names)) {
            details.push_back(detailsLine(port));
        }
        refreshPortList(*controls_.port, names, details);
    });
}

void TfHlavny::comboPortChange() {
    guarded(this, [this] {
        SettingsStore store(options_.registryPath);
        portPicked(*controls_.port, store, [this] { Initialize(); });
    });
}

void TfHlavny::btnUlozitClick() {
    save();
}

// Returns true only when a path came back from the command. A cancelled dialog or an error leaves
// written false, which mayReplaceFields takes as a reason to keep the fields.
bool TfHlavny::save() {
    bool written = false;
    guarded(this, [&] {
        const FileCommand done = saveConfigurationCommand(dialogs_, fields());
        written = done.path.has_value();
        taken(done);
    });
    return written;
}

void TfHlavny::btnOtvoritClick() {
    guarded(this, [this] {
        // The callback lets the command ask about unsaved changes once the path is known; without
        // a resulting path, taken changes nothing.
        taken(openConfigurationCommand(dialogs_, fields(), [this](const std::string& path) {
            return mayReplaceFields(FieldsReplacedBy::Opening, path);
        }));
    });
}

void TfHlavny::openFile(const std::string& path, FieldsReplacedBy by) {
    guarded(this, [&] {
        if (mayReplaceFields(by, path)) {
            taken(openConfigurationFile(dialogs_, fields(), path));
        }
    });
}

void TfHlavny::taken(const FileCommand& done) {
    if (done.path) {
        saved().taken(*done.path);
        showFileState();
    }
}

// True means the caller may overwrite or drop the fields. Unchanged fields need no question;
// choosing Save allows it only if the file was written, and any answer but Save or Discard
// refuses.
bool TfHlavny::mayReplaceFields(FieldsReplacedBy by, const std::string& path) {
    if (!saved().differs()) {
        return true;
    }
    switch (askToSaveChanges(this, by, fileName(path))) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void TfHlavny::closeEvent(QCloseEvent* event) {
    if (mayReplaceFields(FieldsReplacedBy::Closing)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TfHlavny::fieldChanged() {
    // A file's whole load changes every field: the caption is looked at once
    // the changes are over.
    if (fileStatePending_) {
        return;
    }
    // Further changes find the flag set and post nothing, so a load that changes 100 fields before
    // the event loop runs again refreshes the caption once.
    fileStatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so that a change from here on posts a new call.
            fileStatePending_ = false;
            showFileState();
        },
        Qt::QueuedConnection);
}

void TfHlavny::showFileState() {
    // Fields never saved show the application's title alone, marked all the
    // same once they differ from the start state.
    const std::string& path = saved().path();
    // Qt replaces "[*]" with the modified mark or removes it, depending on setWindowModified. A
    // path ending in "site.ini" gives the title, a dash and "site.ini".
    setWindowTitle(ApplicationTitle +
                   (path.empty() ? QString() : QStringLiteral(" – ") + fileName(path)) +
                   QStringLiteral("[*]"));
    setWindowModified(saved().differs());
}
