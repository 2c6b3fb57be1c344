#include "mainwindowprobe.h"
#include "ui/recordpanel.h"
#include "windowfixture.h"

#include <QLabel>
#include <QPushButton>

class PanelTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        panel = TfHlavnyProbe(*window).panel();
        panel->show();
    }
    QStringList shown() const {
        return {panel->addressLabel()->text(), panel->dataLabel()->text(),
                panel->kindLabel()->text(), panel->valueLabel()->text()};
    }
    void enter(const QString& number) {
        panel->edit()->setText(number);
        QTest::keyClick(panel->edit(), Qt::Key_Return);
    }
    void next() { QTest::mouseClick(panel->nextButton(), Qt::LeftButton); }

    RecordPanel* panel = nullptr;
};

TEST_F(PanelTest, HiddenAtStartWithItsControls) {
    MainWindowOptions options;
    options.registryPath = registryPath();
    auto fresh = std::make_unique<TfHlavny>(options);
    EXPECT_TRUE(TfHlavnyProbe(*fresh).panel()->isHidden());
    EXPECT_EQ(TfHlavnyProbe(*fresh).panel()->objectName(), "Panel1");
    EXPECT_EQ(panel->edit()->objectName(), "Edit1");
    EXPECT_EQ(panel->edit()->text(), "");
    EXPECT_EQ(panel->closeButton()->text(), "X");
    EXPECT_EQ(panel->nextButton()->text(), "->");
    EXPECT_EQ(panel->addressLabel()->objectName(), "Label100");
    EXPECT_EQ(panel->valueLabel()->objectName(), "Label103");
}

TEST_F(PanelTest, BeforeAnyBuildEveryRecordIsEmpty) {
    // The first and last numbers pass the range check even before fill(), so no error is raised.
    for (const char* number : {"1", "174", "239"}) {
        enter(number);
        EXPECT_EQ(shown(), QStringList({"00-00", "", "0", "0"})) << number;
    }
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(PanelTest, AfterABuildShowsAddressDataKindAndValue) {
    int returns = 0;
    QObject::connect(panel->edit(), &QLineEdit::returnPressed, [&] { ++returns; });
    // Set before fill(), which builds record 1 from the fields as they stand then.
    fields().setText("editPOV1_1", "+421905");
    window->fill();
    enter("1");
    EXPECT_EQ(shown(), QStringList({"00-00", "+421905", "7", "0"}));
    enter("239");
    EXPECT_EQ(shown(), QStringList({"80-00", "24/03/03,09:05", "-2", "0"}));
    enter("174");
    EXPECT_EQ(panel->addressLabel()->text(), "0B-D0");
    EXPECT_EQ(panel->kindLabel()->text(), "-5");
    EXPECT_EQ(panel->dataLabel()->text().size(), 20); // raw bytes as characters
    EXPECT_EQ(returns, 0);                            // Enter is consumed: the edit never sees it
}

TEST_F(PanelTest, EnterOnEmptyOrLettersGivesTheIntegerMessage) {
    // Showing a record first replaces the labels' initial texts, so the comparison below is with a
    // real lookup's result.
    enter("5");
    const QStringList before = shown();
    enter("");
    enter("abc");
    EXPECT_EQ(errors.texts, QStringList({"'' is not a valid integer value.",
                                         "'abc' is not a valid integer value."}));
    EXPECT_EQ(errors.captions.value(0), "Programmer for Tarvik");
    EXPECT_EQ(shown(), before);
}

TEST_F(PanelTest, NextShowsTheFollowingRecord) {
    window->fill();
    // No Enter here: the button works from the number in the edit, not from the record last shown.
    panel->edit()->setText("238");
    next();
    EXPECT_EQ(panel->edit()->text(), "239");
    EXPECT_EQ(panel->addressLabel()->text(), "80-00");
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(PanelTest, NextBeyondTheLastRecordKeepsRaisingTheNumber) {
    window->fill();
    panel->edit()->setText("239");
    next();
    // The raised number is written back before the range check fails, so the next press goes on
    // from 240 to 241.
    EXPECT_EQ(panel->edit()->text(), "240");
    next();
    EXPECT_EQ(panel->edit()->text(), "241");
    EXPECT_EQ(errors.texts, QStringList({"Range check error.", "Range check error."}));
    EXPECT_EQ(panel->addressLabel()->text(), "Label100"); // labels keep what they showed

    enter("0");
    EXPECT_EQ(errors.texts.value(2), "Range check error.");
}

TEST_F(PanelTest, NextOnEmptyOrOnTheLargestNumber) {
    next();
    EXPECT_EQ(panel->edit()->text(), "");
    // Adding one to the largest 32-bit int fails before anything is written back, so the edit
    // keeps its number, unlike after 239.
    panel->edit()->setText("2147483647");
    next();
    EXPECT_EQ(panel->edit()->text(), "2147483647");
    EXPECT_EQ(errors.texts, QStringList({"'' is not a valid integer value.", "Integer overflow."}));
}

TEST_F(PanelTest, TheCloseButtonHidesThePanel) {
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(PanelTest, TabOrderInThePanel) {
    panel->edit()->setFocus();
    QTest::keyClick(panel->edit(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel->closeButton());
    QTest::keyClick(panel->closeButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), panel->nextButton());
}
