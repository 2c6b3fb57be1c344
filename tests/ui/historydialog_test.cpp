/*
 * Checks the history of programmed units from two sides: through the window, where Ctrl+H opens
 * the dialog over a local archive and the chosen unit fills the fields, and on a dialog built
 * straight from records, where the search hides rows. The window tests must archive their units
 * before calling showHistory(), whose timer answers the modal dialogs while the key press is still
 * being handled.
 */
#include "archive/archive.h"
#include "core/memoryfields.h"
#include "store/configfile.h"
#include "ui/historydialog.h"
#include "windowfixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

class HistoryDialogTest : public WindowTest {
protected:
    // A unit in the local archive whose first SMS number is `number`.
    void archiveUnit(const QString& site, const std::string& number, const QString& time) {
        MemoryFields values;
        values.setText("editTCV1_1", number);
        UnitRecord unit = endedUnit();
        unit.time = QDateTime::fromString(time, Qt::ISODate);
        unit.site = site;
        unit.file = "/home/eva/" + site + ".kst";
        unit.result = QStringLiteral("programmed");
        // The unit keeps the text savedText() makes from its single number; opening the unit has
        // to bring that number back into the window.
        unit.configuration = QByteArray::fromStdString(savedText(values));
        Archive(localArchive()).record(unit);
    }

    // Presses Ctrl+H in a field and answers what opens: the history dialog
    // by `search` and Open, a question with `answer`. What the list showed
    // comes back.
    int showHistory(const QString& search, QMessageBox::StandardButton answer) {
        // Stays -1 if the history dialog does not come up, which differs from an empty list, 0.
        int rows = -1;
        QTimer answerer;
        // Fires repeatedly inside the modal event loops, so it can deal with the history dialog
        // and a question in whichever order they appear.
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = dynamic_cast<HistoryDialog*>(modal)) {
                // Counted before the search is typed, and hidden rows count too: with two units
                // archived it is 2, even if the search leaves one.
                rows = dialog->list->topLevelItemCount();
                QTest::keyClicks(dialog->search, search);
                dialog->open->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(answer)->click();
            }
        });
        answerer.start(5);
        const ModalBound bound;
        // Shortcuts are matched in the active window, so Ctrl+H has to wait for the activation.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        pressKey("editPOV1_1", Qt::Key_H, Qt::ControlModifier);
        return rows;
    }
};

TEST_F(HistoryDialogTest, OpensTheConfigurationAUnitWasSent) {
    archiveUnit("Hotel Tatra", "+421905111222", "2024-03-01T10:00:00Z");
    archiveUnit("Farm", "0905333444", "2024-03-02T10:00:00Z");
    // The search differs from the site's name in case and word order. Cancel is passed so that an
    // unexpected question would leave the field empty and fail the test.
    EXPECT_EQ(showHistory("TATRA hotel", QMessageBox::Cancel), 2);
    EXPECT_EQ(fields().text("editTCV1_1"), "+421905111222");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(edit("editPOV1_1")->text().isEmpty()) << "Ctrl+H typed into the field";
}

TEST_F(HistoryDialogTest, AsksFirstAboutFieldsNotSaved) {
    archiveUnit("Farm", "0905333444", "2024-03-02T10:00:00Z");
    type("editTCV1_1", "112");
    // The modified mark may follow the typing with a delay, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }));
    EXPECT_EQ(showHistory("farm", QMessageBox::Cancel), 1);
    EXPECT_EQ(fields().text("editTCV1_1"), "112");
    EXPECT_EQ(showHistory("farm", QMessageBox::Discard), 1);
    EXPECT_EQ(fields().text("editTCV1_1"), "0905333444");
}

TEST_F(HistoryDialogTest, SearchKeepsTheRowsHoldingEveryWord) {
    std::vector<UnitRecord> units(3);
    const char* sites[] = {"Hotel Tatra", "Farm", "Hotel Lomnica"};
    for (std::size_t n = 0; n < units.size(); ++n) {
        units[n].site = sites[n];
        units[n].port = QStringLiteral("ttyUSB%1").arg(n);
        units[n].result = QStringLiteral("programmed");
    }
    HistoryDialog dialog(units, QStringLiteral("archive.sqlite"), nullptr);
    // The search hides rows instead of removing them, so each row is asked whether it is hidden;
    // column 1 holds the site.
    auto shown = [&] {
        QStringList sitesShown;
        for (int n = 0; n < dialog.list->topLevelItemCount(); ++n) {
            if (!dialog.list->topLevelItem(n)->isHidden()) {
                sitesShown << dialog.list->topLevelItem(n)->text(1);
            }
        }
        return sitesShown;
    };
    // In "hotel ttyusb2" one word matches the site and the other the port, so the words may lie in
    // different columns. "hotel" alone would keep two rows.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {"Hotel Tatra", "Farm", "Hotel Lomnica"}},
        {"hotel", {"Hotel Tatra", "Hotel Lomnica"}},
        {"hotel ttyusb2", {"Hotel Lomnica"}},
        {"nowhere", {}},
    };
    for (const auto& [search, expected] : cases) {
        dialog.search->setText(QString::fromLatin1(search));
        EXPECT_EQ(shown(), expected) << search;
        // With no row left there is nothing to open.
        EXPECT_EQ(dialog.open->isEnabled(), !expected.isEmpty()) << search;
    }
}

} // namespace
