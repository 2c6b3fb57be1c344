#include "core/memoryfields.h"
#include "mainwindowprobe.h"
#include "store/configfile.h"
#include "ui/filedrop.h"
#include "windowfixture.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>

namespace {

// What the question over the window showed, and whether it came at all.
struct Question {
    bool asked = false;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QKeySequence discardKey;
};

// Runs `step`, answering the question it raises with `answer` (NoButton:
// the Escape key); what the question showed comes back. A modal window left
// open by a failing step is closed after a bound, so a test cannot hang.
Question answering(QMessageBox::StandardButton answer, const std::function<void()>& step) {
    Question seen;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen.asked) {
            return;
        }
        seen.asked = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.escapeButton =
            box->standardButton(qobject_cast<QAbstractButton*>(box->escapeButton()));
        seen.discardKey = box->button(QMessageBox::Discard)->shortcut();
        if (answer == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(answer)->click();
        }
    });
    answerer.start(5);
    const ModalBound bound;
    step();
    QCoreApplication::processEvents(); // what the step left queued, such as a drop's open
    return seen;
}

// The first SMS number as it comes back from a file.
constexpr const char* Number = "+421905";

class SavedWorkTest : public WindowTest {
protected:
    // A configuration file holding Number as its first SMS number.
    std::string configurationFile(const QString& name) {
        const std::string path = storeFolder.filePath(name).toStdString();
        MemoryFields values;
        values.setText("editTCV1_1", Number);
        saveConfiguration(values, path);
        return path;
    }

    // The save dialog accepts `path`, or is cancelled when it is empty; the
    // names it offered are kept.
    void saveDialogAnswers(const std::string& path) {
        TfHlavnyProbe(*window).configurationDialogs().setRunner([this, path](QFileDialog& dialog) {
            offered = dialog.selectedFiles();
            ++dialogsRun;
            return path.empty() ? std::nullopt : std::optional(QString::fromStdString(path));
        });
    }

    bool closes() { return window->close(); }

    // What the window system shows as the caption, with the modified mark.
    QString shownCaption() const { return window->windowHandle()->title(); }

    QStringList offered;
    int dialogsRun = 0;
};

TEST_F(SavedWorkTest, ClosingAsksOnlyWhenTheValuesDiffer) {
    Question asked = answering(QMessageBox::Cancel, [&] { EXPECT_TRUE(closes()); });
    EXPECT_FALSE(asked.asked) << "the start state";

    window->show();
    type("editTCV1_1", "5");
    pressKey("editTCV1_1", Qt::Key_Backspace);
    asked = answering(QMessageBox::Cancel, [&] { EXPECT_TRUE(closes()); });
    EXPECT_FALSE(asked.asked) << "a digit typed and deleted";

    window->show();
    type("editTCV1_1", "5");
    asked = answering(QMessageBox::Cancel, [&] { EXPECT_FALSE(closes()); });
    EXPECT_TRUE(asked.asked);
    EXPECT_EQ(asked.caption, "Programmer for Tarvik");
    EXPECT_EQ(asked.text, "Save changes to the configuration before closing?");
    EXPECT_EQ(asked.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(asked.defaultButton, QMessageBox::Save);
    EXPECT_EQ(asked.escapeButton, QMessageBox::Cancel);
    EXPECT_EQ(asked.discardKey, QKeySequence("Alt+D"));
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(answering(QMessageBox::NoButton, [&] { EXPECT_FALSE(closes()); }).asked);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialogsRun, 0);

    // A choice or a polarity counts as well as a text.
    pressKey("editTCV1_1", Qt::Key_Backspace);
    fields().setFlag("rbVST2_2", true);
    EXPECT_TRUE(answering(QMessageBox::Discard, [&] { EXPECT_TRUE(closes()); }).asked);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(errors.texts.isEmpty());
}

// The pages not shown at start are built after the first frame: a field
// changed on a first page before then is a change from the start state all
// the same.
TEST_F(SavedWorkTest, AChangeMadeBeforeTheSecondPagesExistCountsAtClose) {
    MainWindowOptions options;
    options.registryPath = registryPath();
    TfHlavny fresh(options);
    fresh.show();
    ASSERT_EQ(findControl(fresh, "SpinCASRELE2"), nullptr);
    qobject_cast<QLineEdit*>(findControl(fresh, "SpinCASRELE1"))->setText("7");
    EXPECT_TRUE(answering(QMessageBox::Discard, [&] { EXPECT_TRUE(fresh.close()); }).asked);
}

TEST_F(SavedWorkTest, SaveInTheQuestionRunsTheSaveCommand) {
    const std::string opened = configurationFile("full.kst");
    window->openFile(opened);
    type("editTCV1_2", "7");

    // Cancelled: the window stays, nothing written.
    saveDialogAnswers("");
    EXPECT_TRUE(answering(QMessageBox::Save, [&] { EXPECT_FALSE(closes()); }).asked);
    EXPECT_EQ(offered, QStringList{QString::fromStdString(opened)});

    // Failed: the error, and the window stays.
    const std::string unwritable = storeFolder.filePath("missing/full.kst").toStdString();
    saveDialogAnswers(unwritable);
    EXPECT_TRUE(answering(QMessageBox::Save, [&] { EXPECT_FALSE(closes()); }).asked);
    EXPECT_EQ(errors.texts,
              QStringList{QString::fromStdString("Unable to write to " + unwritable + ".")});
    EXPECT_EQ(errors.captions, QStringList{"Programmer for Tarvik"});
    EXPECT_TRUE(window->isVisible());

    // Saved: the window closes with the file holding the fields.
    saveDialogAnswers(opened);
    EXPECT_TRUE(answering(QMessageBox::Save, [&] { EXPECT_TRUE(closes()); }).asked);
    MemoryFields reread;
    openConfiguration(reread, opened);
    EXPECT_EQ(reread.text("editTCV1_2"), "7");
    EXPECT_EQ(dialogsRun, 3);
}

TEST_F(SavedWorkTest, CaptionNamesTheFileAndMarksChangedFields) {
    EXPECT_EQ(window->windowTitle(), "Programmer for Tarvik");
    type("editTCV1_1", "5");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); })) << "no file yet";
    EXPECT_EQ(shownCaption(), "Programmer for Tarvik*");
    pressKey("editTCV1_1", Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isWindowModified(); }));
    EXPECT_EQ(shownCaption(), "Programmer for Tarvik");
    type("editTCV1_1", "5");

    saveDialogAnswers(storeFolder.filePath("full.kst").toStdString());
    QTest::mouseClick(TfHlavnyProbe(*window).saveButton(), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Programmer for Tarvik – full.kst[*]"));
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – full.kst"));

    type("editTCV1_1", "6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }));
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – full.kst*"));
    pressKey("editTCV1_1", Qt::Key_Backspace);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isWindowModified(); }));

    const std::string other = configurationFile("other.kst");
    window->openFile(other);
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – other.kst"));
    EXPECT_EQ(fields().text("editTCV1_1"), Number);

    // A file that cannot be read leaves the caption, and errors keep theirs.
    window->openFile(storeFolder.filePath("absent.kst").toStdString());
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – other.kst"));
    EXPECT_EQ(errors.captions, QStringList{"Programmer for Tarvik"});
}

// The Open button runs its dialog at once; the question comes once a file
// is chosen, before anything is replaced.
TEST_F(SavedWorkTest, OpenAsksAfterTheFileIsChosen) {
    const std::string path = configurationFile("full.kst");
    const std::string kept = storeFolder.filePath("kept.kst").toStdString();
    saveDialogAnswers(kept);
    QTest::mouseClick(TfHlavnyProbe(*window).saveButton(), Qt::LeftButton);
    type("editTCV1_1", "5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }));

    // The dialogs run, in order; the question, naming the chosen file, can
    // only come after the open dialog.
    std::vector<QFileDialog::AcceptMode> dialogs;
    TfHlavnyProbe(*window).configurationDialogs().setRunner([&](QFileDialog& dialog) {
        dialogs.push_back(dialog.acceptMode());
        return std::optional(
            QString::fromStdString(dialog.acceptMode() == QFileDialog::AcceptOpen ? path : kept));
    });
    const auto open = [&](QMessageBox::StandardButton answer) {
        dialogs.clear();
        return answering(answer, [&] {
            QTest::mouseClick(TfHlavnyProbe(*window).openButton(), Qt::LeftButton);
        });
    };

    const Question cancelled = open(QMessageBox::Cancel);
    EXPECT_TRUE(cancelled.asked);
    EXPECT_EQ(cancelled.text, "Save changes to the configuration before opening full.kst?");
    EXPECT_EQ(cancelled.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_EQ(cancelled.discardKey, QKeySequence("Alt+D"));
    EXPECT_EQ(dialogs, std::vector{QFileDialog::AcceptOpen});
    EXPECT_EQ(fields().text("editTCV1_1"), "5");
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – kept.kst*"));
    EXPECT_EQ(QFileInfo(TfHlavnyProbe(*window).configurationDialogs().lastChosen()).fileName(),
              "kept.kst")
        << "the sheet's heading";

    // Save: the save dialog after the question, then the file is opened.
    EXPECT_TRUE(open(QMessageBox::Save).asked);
    EXPECT_EQ(dialogs, (std::vector{QFileDialog::AcceptOpen, QFileDialog::AcceptSave}));
    EXPECT_EQ(fields().text("editTCV1_1"), Number);
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – full.kst"));
    MemoryFields reread;
    openConfiguration(reread, kept);
    EXPECT_EQ(reread.text("editTCV1_1"), "5");

    // Discard: opened, nothing saved.
    type("editTCV1_1", "8");
    EXPECT_TRUE(open(QMessageBox::Discard).asked);
    EXPECT_EQ(fields().text("editTCV1_1"), Number);
    openConfiguration(reread, kept);
    EXPECT_EQ(reread.text("editTCV1_1"), "5");

    // Unchanged fields: no question.
    EXPECT_FALSE(open(QMessageBox::Cancel).asked);
    EXPECT_EQ(dialogs.size(), 1U);
    EXPECT_TRUE(errors.texts.isEmpty());
}

// A drag of `urls` (or of text alone, when empty) over `target`: whether
// it is taken.
bool dragTaken(QWidget& target, const QList<QUrl>& urls, QEvent::Type type = QEvent::DragEnter) {
    QMimeData data;
    if (urls.isEmpty()) {
        data.setText(QStringLiteral("+421"));
    } else {
        data.setUrls(urls);
        data.setText(urls.constFirst().toString());
    }
    const QPoint place = target.rect().center();
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (type != QEvent::Drop) {
        return enter.isAccepted();
    }
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

QUrl fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

TEST_F(SavedWorkTest, AConfigurationFileDroppedOnTheWindowOpensAsOpenDoes) {
    const std::string path = configurationFile("full.kst");
    const std::string upper = configurationFile("UPPER.KST");
    const std::string text = configurationFile("notes.txt");
    QWidget& field = *control("editTCV1_1");
    QWidget& group = *control("GroupBox4");

    EXPECT_TRUE(dragTaken(field, {fileUrl(path)}));
    EXPECT_TRUE(dragTaken(group, {fileUrl(upper)}));
    EXPECT_TRUE(dragTaken(*window, {fileUrl(path)}));
    EXPECT_FALSE(dragTaken(field, {fileUrl(text)}));
    EXPECT_FALSE(dragTaken(*window, {fileUrl(text)}));
    EXPECT_FALSE(dragTaken(field, {fileUrl(path), fileUrl(upper)}));
    EXPECT_FALSE(dragTaken(field, {QUrl("https://example.org/full.kst")}));
    EXPECT_TRUE(dragTaken(field, {})) << "text dragged into a field, as before";
    EXPECT_FALSE(dragTaken(field, {fileUrl(text)}, QEvent::Drop));
    QCoreApplication::processEvents();
    EXPECT_EQ(fields().text("editTCV1_1"), "");

    EXPECT_TRUE(dragTaken(field, {fileUrl(path)}, QEvent::Drop));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fields().text("editTCV1_1") == Number; }));
    EXPECT_EQ(shownCaption(), QString::fromUtf8("Programmer for Tarvik – full.kst"));

    // Changed fields: asked first, as closing asks.
    type("editTCV1_2", "7");
    const Question asked = answering(QMessageBox::Cancel, [&] {
        EXPECT_TRUE(dragTaken(group, {fileUrl(upper)}, QEvent::Drop));
        QCoreApplication::processEvents();
    });
    EXPECT_TRUE(asked.asked);
    EXPECT_EQ(asked.text,
              "Save changes to the configuration before opening the dropped UPPER.KST?");
    EXPECT_EQ(fields().text("editTCV1_2"), "7");

    // The errors of Open.
    pressKey("editTCV1_2", Qt::Key_Backspace);
    const std::string absent = storeFolder.filePath("absent.kst").toStdString();
    EXPECT_TRUE(dragTaken(*window, {fileUrl(absent)}, QEvent::Drop));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.texts.isEmpty(); }));
    EXPECT_EQ(errors.texts, QStringList{QString::fromStdString("Unable to read " + absent + ".")});
}

TEST_F(SavedWorkTest, DialogsStartInTheFolderLastUsedInAnEarlierRun) {
    const QString folder = storeFolder.filePath("configurations");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string saved = (folder + "/full.kst").toStdString();
    saveDialogAnswers(saved);
    QTest::mouseClick(TfHlavnyProbe(*window).saveButton(), Qt::LeftButton);

    // The settings are the user's, in the configuration folder this test
    // program was given, and the per-machine store holds none of them.
    const QString settings = RecentFiles::settingsPath();
    EXPECT_TRUE(settings.startsWith(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + '/'))
        << settings.toStdString();
    EXPECT_EQ(QSettings(settings, QSettings::IniFormat).value("recent/files").toStringList(),
              QStringList{QString::fromStdString(saved)});
    QFile store(QString::fromStdString(registryPath()));
    EXPECT_FALSE(store.open(QIODevice::ReadOnly) && store.readAll().contains("full.kst"));

    // The next run.
    window.reset();
    MainWindowOptions options;
    options.registryPath = registryPath();
    TfHlavny next(options);
    struct Start {
        QFileDialog::AcceptMode mode;
        QString directory;
        QStringList history;
        QList<QUrl> places;
    };
    std::vector<Start> starts;
    TfHlavnyProbe(next).configurationDialogs().setRunner([&](QFileDialog& dialog) {
        starts.push_back({dialog.acceptMode(), dialog.directory().absolutePath(), dialog.history(),
                          dialog.sidebarUrls()});
        return std::optional<QString>();
    });
    QTest::mouseClick(TfHlavnyProbe(next).openButton(), Qt::LeftButton);
    QTest::mouseClick(TfHlavnyProbe(next).saveButton(), Qt::LeftButton);
    ASSERT_EQ(starts.size(), 2U);
    for (const Start& start : starts) {
        EXPECT_EQ(start.directory, folder) << start.mode;
        EXPECT_EQ(start.history, QStringList{folder}) << start.mode;
        EXPECT_TRUE(start.places.contains(QUrl::fromLocalFile(folder))) << start.mode;
    }
}

} // namespace
