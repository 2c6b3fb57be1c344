/*
 * Checks the main window as a user and as a file would meet it, finding controls by object name
 * and reading values through fields(). The first tests pin the layout, the captions and the start
 * state. The next ones send keys and paste text to find the filters and length limits, then empty
 * and fill number chains to see what gets cleared, disabled or greyed. The last ones build the
 * image table from the controls and press the buttons by their access keys. GoogleTest makes a new
 * fixture object for each test, so they need no order among themselves.
 */
#include "core/error.h"
#include "link/serialport/portnames.h"
#include "mainwindowprobe.h"
#include "store/devicemap.h"
#include "ui/colours.h"
#include "ui/recordpanel.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <set>

// ---- the window and its layout ----

TEST_F(WindowTest, WindowFrameCaptionAndColour) {
    EXPECT_EQ(window->objectName(), "fHlavny");
    EXPECT_EQ(window->windowTitle(), "Programmer for Tarvik");
    EXPECT_EQ(window->size(), QSize(794, 576));
    // Equal minimum and maximum sizes keep the user from resizing the window, which suits the
    // missing maximise button.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(221, 255, 238));
    // pixelSize() is -1 for a font set in points, so this also checks that the text is measured in
    // pixels, like the layout around it.
    EXPECT_EQ(window->font().pixelSize(), 11);
}

TEST_F(WindowTest, GroupsAndPages) {
    // Geometries are {x, y, width, height}. Neighbouring boxes may share a pixel: GroupBox4 ends
    // at 177 + 175 = 352, and GroupBox6 starts at 351.
    const struct {
        const char* name;
        QString caption;
        QRect geometry;
        QColor colour;
    } groups[] = {
        {"GroupBox1", "Ph. numbers for sending SMS", {0, 0, 177, 553}, {255, 225, 230}},
        {"GroupBox4", "Ph. numbers for status SMS", {177, 0, 175, 281}, {255, 255, 223}},
        {"GroupBox5", "DTMF for outputs controlling", {177, 280, 175, 273}, {223, 223, 255}},
        {"GroupBox6", "Phone numbers for outputs controlling", {351, 0, 441, 553}, {223, 223, 255}},
    };
    for (const auto& g : groups) {
        auto* box = as<QGroupBox>(g.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), g.caption);
        EXPECT_EQ(box->geometry(), g.geometry) << g.name;
        EXPECT_EQ(box->palette().color(QPalette::Window), g.colour) << g.name;
    }
    // These positions are relative to the group box named beside them, which is checked as the
    // parent below.
    const struct {
        const char* name;
        const char* group;
        QRect geometry;
        QStringList pages;
        QStringList captions;
    } pageControls[] = {
        {"PageControl1",
         "GroupBox1",
         {5, 14, 169, 537},
         {"TabSheet1", "TabSheet2"},
         {"1. input", "2. input"}},
        {"PageControl6",
         "GroupBox5",
         {5, 16, 165, 255},
         {"TabSheet3", "TabSheet4"},
         {QString::fromUtf8("1.výstup"), QString::fromUtf8("2.výstup")}},
        {"PageControl4",
         "GroupBox6",
         {4, 14, 433, 535},
         {"TabSheet9", "TabSheet10"},
         {"1. output", "2. output"}},
    };
    for (const auto& p : pageControls) {
        auto* tabs = as<QTabWidget>(p.name);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->parentWidget(), control(p.group));
        EXPECT_EQ(tabs->geometry(), p.geometry) << p.name;
        // The lists of pages and captions are indexed up to 1 below, so another number of tabs
        // stops the test here.
        ASSERT_EQ(tabs->count(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(tabs->widget(i)->objectName(), p.pages[i]);
            EXPECT_EQ(tabs->tabText(i), p.captions[i]);
        }
    }
}

TEST_F(WindowTest, ButtonsPortAndHiddenControls) {
    const struct {
        const char* name;
        QString caption;
        int left;
        int pixelSize;
        QColor colour;
    } buttons[] = {
        {"btnUlozit", "&Save", 488, 11, {0, 0, 0}},
        {"btnOtvorit", "&Open", 576, 11, {0, 128, 255}},
        {"btnOdoslat", "S&end", 688, 15, {255, 0, 128}},
    };
    for (const auto& b : buttons) {
        auto* button = as<QPushButton>(b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->geometry(), QRect(b.left, 555, 73, 20));
        EXPECT_TRUE(button->font().bold());
        EXPECT_EQ(button->font().pixelSize(), b.pixelSize);
        // The button's colour, or the nearest of its hue that reads on the
        // face (see the accessibility tests).
        const QColor text = button->palette().color(QPalette::ButtonText);
        // Hue alone is compared, so a lighter or darker shade passes. For the black of btnUlozit
        // the hue is -1, which matches black, white or a grey.
        EXPECT_EQ(text.hslHue(), b.colour.hslHue()) << b.name;
        EXPECT_TRUE(button->icon().isNull());
    }
    // The probe's accessors have to lead to the same buttons as the names, since other tests click
    // through the probe.
    EXPECT_EQ(TfHlavnyProbe(*window).sendButton()->objectName(), "btnOdoslat");
    EXPECT_EQ(TfHlavnyProbe(*window).openButton()->objectName(), "btnOtvorit");
    EXPECT_EQ(TfHlavnyProbe(*window).saveButton()->objectName(), "btnUlozit");

    EXPECT_EQ(as<QLabel>("Label99")->text(), "Port:");
    EXPECT_EQ(as<QLabel>("Label99")->pos(), QPoint(360, 558));
    auto* port = as<QComboBox>("comboPort");
    EXPECT_EQ(port, TfHlavnyProbe(*window).portList());
    EXPECT_EQ(port->geometry(), QRect(392, 555, 73, 21));
    EXPECT_FALSE(port->isEditable());
    // The expected ports are worked out here from the machine running the test and from the
    // registry file, so no port name is written into the test.
    SettingsStore store(registryPath());
    const std::vector<std::string> ports = portList(systemPortNames(), store);
    ASSERT_EQ(port->count(), static_cast<int>(ports.size()));
    for (int i = 0; i < port->count(); ++i) {
        EXPECT_EQ(port->itemText(i).toStdString(), ports[static_cast<std::size_t>(i)]);
    }

    // The steps 0 to 20 one by one, then 18 coarser ones, 39 entries together.
    QStringList relayItems;
    for (int s = 0; s <= 20; ++s) {
        relayItems << QString::number(s);
    }
    relayItems << QStringList{"25", "30", "35",  "40",  "45",  "50",  "55",  "60",  "70",
                              "80", "90", "100", "110", "120", "150", "180", "210", "240"};
    for (const char* name : {"ComboCASRELE1", "ComboCASRELE2"}) {
        auto* combo = as<QComboBox>(name);
        ASSERT_NE(combo, nullptr);
        // isHidden() asks about the control's own state. isVisible() would also be false for a
        // control that merely stands on a page not selected.
        EXPECT_TRUE(combo->isHidden());
        EXPECT_EQ(combo->pos(), QPoint(16, 176));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        EXPECT_EQ(items, relayItems);
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    EXPECT_TRUE(control("Panel1")->isHidden());
    EXPECT_EQ(control("Panel1")->geometry(), QRect(160, 104, 185, 97));
}

TEST_F(WindowTest, EveryFieldHasOneControlFoundByNameWithoutRegardToCase) {
    // A set of pointers: if two names led to the same control, it would end up smaller than the
    // catalogue.
    std::set<QWidget*> controls;
    for (const Field& field : fieldCatalogue()) {
        const QString name = QString::fromStdString(field.name);
        QWidget* exact = findControl(*window, field.name);
        ASSERT_NE(exact, nullptr) << field.name;
        EXPECT_EQ(exact->objectName(), name);
        EXPECT_EQ(findControl(*window, name.toUpper().toStdString()), exact);
        EXPECT_EQ(findControl(*window, name.toLower().toStdString()), exact);
        controls.insert(exact);
    }
    EXPECT_EQ(controls.size(), fieldCatalogue().size());
    // The field interface must ignore case as well, in setting, reading and asking. The usable
    // second position shows that the chain rule ran for the oddly spelt name too.
    fields().setText("EDITpov2_1", "5");
    EXPECT_EQ(edit("editPOV2_1")->text(), "5");
    EXPECT_EQ(fields().text("editpov2_1"), "5");
    EXPECT_TRUE(fields().isUsable("EditPov2_2"));
}

TEST_F(WindowTest, FieldsStandWhereTheLayoutPutsThem) {
    // Positions are relative to the page or group. The samples are ends of runs and column breaks:
    // with 23 pixels between rows, editPOV1_22 stands at 1 + 21 * 23 = 484, and editPOV1_23 starts
    // the next column at 1. The editTCZSSMS fields are 24 apart, so the eighth is at 21 + 7 * 24 =
    // 189.
    const struct {
        std::string name;
        const char* page;
        QRect geometry;
    } cases[] = {
        {"editTCV1_1", "TabSheet1", {58, 1, 98, 21}},
        {"editTCV2_8", "TabSheet2", {58, 162, 98, 21}},
        {"memoSMSV1", "TabSheet1", {58, 186, 98, 36}},
        {"memoSMSNV2", "TabSheet2", {58, 224, 98, 36}},
        {"editPZS1_1", "TabSheet1", {58, 289, 98, 21}},
        {"editPZS2_8", "TabSheet2", {58, 450, 98, 21}},
        {"editTCZSSMS_1", "GroupBox4", {63, 21, 98, 21}},
        {"editTCZSSMS_8", "GroupBox4", {63, 189, 98, 21}},
        {"comboTCZSSMS_IZ", "GroupBox4", {88, 230, 47, 21}},
        {"comboTCZSSMS_CZ", "GroupBox4", {86, 254, 49, 21}},
        {"editPOV1_1", "TabSheet9", {40, 1, 98, 21}},
        {"editPOV1_22", "TabSheet9", {40, 484, 98, 21}},
        {"editPOV1_23", "TabSheet9", {184, 1, 98, 21}},
        {"editPOV2_44", "TabSheet10", {184, 484, 98, 21}},
        {"editPOV2_45", "TabSheet10", {327, 1, 98, 21}},
        {"editPOV2_64", "TabSheet10", {327, 438, 98, 21}},
        {"MemoDTMFZAP1", "TabSheet3", {58, 5, 98, 21}},
        {"MemoDTMFVYP2", "TabSheet4", {58, 45, 98, 21}},
        {"memoSMSZAP1", "TabSheet3", {58, 101, 98, 36}},
        {"memoSMSVYP2", "TabSheet4", {58, 141, 98, 36}},
        {"SpinCASRELE1", "TabSheet3", {110, 192, 45, 22}},
        {"SpinCASRELE2", "TabSheet4", {110, 192, 45, 22}},
    };
    for (const auto& c : cases) {
        QWidget* field = control(c.name);
        EXPECT_EQ(field->parentWidget()->objectName(), c.page) << c.name;
        EXPECT_EQ(field->geometry(), c.geometry) << c.name;
    }
    // Just the corner is compared for the polarity buttons, so their size is left open here.
    EXPECT_EQ(control("rbVST1_1")->pos(), QPoint(8, 490));
    EXPECT_EQ(control("rbVST2_2")->pos(), QPoint(80, 490));
}

TEST_F(WindowTest, LabelsCarryTheirCaptionsBesideTheirFields) {
    // A caption can stand twice on a page, as "8. number" does on TabSheet2 at 166 and at 454.
    // Text and position therefore have to match in the same label.
    const struct {
        const char* page;
        QString caption;
        QPoint at;
    } cases[] = {
        {"TabSheet1", "1. number", {8, 5}},
        {"TabSheet2", "8. number", {8, 166}},
        {"TabSheet1", "deactivation", {0, 248}},
        {"TabSheet1", "Ph. numbers for sound messages", {0, 272}},
        {"TabSheet2", "8. number", {8, 454}},
        {"TabSheet1", "Input polarity", {0, 477}},
        {"GroupBox4", "8.number", {16, 192}},
        {"GroupBox4", "Automatic satus SMS:", {6, 216}},
        {"GroupBox4", "(hour)", {138, 256}},
        {"TabSheet9", "9. num.", {0, 189}},
        {"TabSheet9", "10.num.", {0, 212}},
        {"TabSheet10", "64.num.", {287, 442}},
        {"TabSheet3", "- off", {24, 56}},
        {"TabSheet4", "Activation time  (sec.)", {0, 197}},
    };
    for (const auto& c : cases) {
        bool found = false;
        // Direct children only, so that a label deeper inside a group is not taken for one of the
        // group's own.
        for (QLabel* label : control(c.page)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            found = found || (label->text() == c.caption && label->pos() == c.at);
        }
        EXPECT_TRUE(found) << c.page << " " << c.caption.toStdString();
    }
}

// The port list at start takes the system's ports from the window's options,
// asking once: the programmer hands it the list enumerated while it started.
TEST(PortListAtStart, TakesTheSystemPortsOnceFromTheOptions) {
    const QTemporaryDir store;
    int asked = 0;
    MainWindowOptions options;
    // A registry file in a temporary folder keeps the user's own settings out of the test.
    options.registryPath = store.filePath("registry.reg").toStdString();
    options.systemPorts = [&asked] {
        ++asked;
        // The order matters: ttyUSB7 has to stay ahead of ttyS2, although sorting by name would
        // swap them.
        return std::vector<std::string>{"ttyUSB7", "ttyS2"};
    };
    TfHlavny window(options);
    window.show();
    // Checked after show(), so that neither building the window nor showing it asks a second time.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(TfHlavnyProbe(window).portList()->count(), 2);
    EXPECT_EQ(TfHlavnyProbe(window).portList()->itemText(0), "ttyUSB7");
    EXPECT_EQ(TfHlavnyProbe(window).portList()->itemText(1), "ttyS2");
    EXPECT_EQ(TfHlavnyProbe(window).portList()->currentIndex(), 0);
}

// Each caption's label is as large as its text, as its own size hint measures
// it: the text is never cut, and nothing beside it is covered. (The record
// panel's labels have places of their own.)
TEST_F(WindowTest, EveryCaptionIsAsLargeAsItsText) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->parentWidget() == TfHlavnyProbe(*window).panel()) {
            continue;
        }
        EXPECT_EQ(label->size(), label->sizeHint()) << label->text().toStdString();
    }
}

namespace {

// Names a widget in failure messages: a label by its quoted caption, anything else by its object
// name.
QString describe(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label ? '"' + label->text() + '"' : widget->objectName();
}

// Labels stand 12 pixels apart where a caption runs over lines; their boxes
// may touch there, as long as the lines do not share a row.
bool collide(const QWidget* a, const QWidget* b) {
    // Boxes that merely adjoin do not intersect: one covering x 0 to 9 and one starting at 10
    // pass.
    if (!a->geometry().intersects(b->geometry())) {
        return false;
    }
    const bool labels = qobject_cast<const QLabel*>(a) && qobject_cast<const QLabel*>(b);
    // Two overlapping labels 12 pixels apart pass, as 12 is not below 6, while two that are 3
    // apart share a row and collide. As soon as one of the pair is not a label, the overlap itself
    // is enough.
    return !labels || std::abs(a->y() - b->y()) < 6;
}

} // namespace

// What the screenshot shows, checked for every page as it is shown: each
// control lies within its page or group and no two of them overlap, labels
// against fields too.
TEST_F(WindowTest, NothingIsClippedOrOverlaps) {
    for (const char* container : {"TabSheet1", "TabSheet2", "GroupBox4", "TabSheet3", "TabSheet4",
                                  "TabSheet9", "TabSheet10"}) {
        QWidget* parent = control(container);
        // A page sits in its page control's stack.
        if (auto* tabs = qobject_cast<QTabWidget*>(parent->parentWidget()->parentWidget())) {
            // Selected so that its layout is the one the user sees. GroupBox4 is no page; for it
            // the cast gives null and nothing is switched.
            tabs->setCurrentWidget(parent);
        }
        std::vector<QWidget*> children;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hidden controls take no room on the screen, and a nested page control is not judged
            // as a child here, as its pages are in the list themselves.
            if (!child->isHidden() && qobject_cast<QTabWidget*>(child) == nullptr) {
                children.push_back(child);
            }
        }
        for (QWidget* child : children) {
            EXPECT_TRUE(parent->rect().contains(child->geometry()))
                << container << ": " << describe(child).toStdString() << " leaves the area";
            // Pairs are met in both orders, so one overlap is reported twice, once from each side.
            for (QWidget* other : children) {
                EXPECT_FALSE(other != child && collide(child, other))
                    << container << ": " << describe(child).toStdString() << " overlaps "
                    << describe(other).toStdString();
            }
        }
    }
}

TEST_F(WindowTest, ClosingTheStartStateAsksNothing) {
    // close() returns false when the window refuses to close, so true together with an empty error
    // list means that nothing stood in the way.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(errors.texts.isEmpty());
}

TEST_F(WindowTest, NoControlCarriesATooltip) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        EXPECT_TRUE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
    }
}

// ---- start state ----

TEST_F(WindowTest, StartState) {
    EXPECT_EQ(QApplication::focusWidget(), TfHlavnyProbe(*window).sendButton());
    EXPECT_EQ(as<QTabWidget>("PageControl1")->currentWidget()->objectName(), "TabSheet1");
    EXPECT_EQ(as<QTabWidget>("PageControl4")->currentWidget()->objectName(), "TabSheet9");
    EXPECT_EQ(as<QTabWidget>("PageControl6")->currentWidget()->objectName(), "TabSheet3");
    // In an empty chain the first position is the one place to start from. The others stay
    // disabled and grey until the position before them holds a number.
    for (const NumberChain& chain : numberChains()) {
        for (int n = 1; n <= chain.length; ++n) {
            const std::string name = chain.fieldName(n);
            EXPECT_EQ(control(name)->isEnabled(), n == 1) << name;
            EXPECT_EQ(isWhite(name), n == 1) << name;
            EXPECT_EQ(isGrey(name), n > 1) << name;
            EXPECT_EQ(edit(name)->text(), "");
        }
    }
    // SMS texts and DTMF codes are no positions of a chain, so they start enabled and white
    // although the numbers are still empty.
    for (const Field& field : fieldCatalogue()) {
        if (field.kind == FieldKind::SmsText || field.kind == FieldKind::DtmfCode) {
            EXPECT_TRUE(control(field.name)->isEnabled()) << field.name;
            EXPECT_TRUE(isWhite(field.name)) << field.name;
            EXPECT_EQ(fields().text(field.name), "");
        }
    }
    EXPECT_EQ(edit("SpinCASRELE1")->text(), "0");
    EXPECT_EQ(edit("SpinCASRELE2")->text(), "0");
    EXPECT_EQ(as<QComboBox>("comboTCZSSMS_IZ")->currentText(), "0");
    EXPECT_EQ(as<QComboBox>("comboTCZSSMS_CZ")->currentText(), "00");
    // The argument is a position in the list and not the value shown: 14 shows "180", and 7 in the
    // other list shows "07". The chain tests below set the same two positions.
    EXPECT_EQ(as<QComboBox>("comboTCZSSMS_IZ")->itemText(14), "180");
    EXPECT_EQ(as<QComboBox>("comboTCZSSMS_CZ")->itemText(7), "07");
    // The last argument of fieldName() picks the button of the pair: 1 is NO, chosen at the start,
    // and 2 is NC.
    for (int input = 1; input <= 2; ++input) {
        EXPECT_TRUE(as<QRadioButton>(fieldName(prefix::Polarity, input, 1))->isChecked());
        EXPECT_EQ(as<QRadioButton>(fieldName(prefix::Polarity, input, 1))->text(), "NO");
        EXPECT_FALSE(as<QRadioButton>(fieldName(prefix::Polarity, input, 2))->isChecked());
        EXPECT_EQ(as<QRadioButton>(fieldName(prefix::Polarity, input, 2))->text(), "NC");
    }
    EXPECT_TRUE(errors.texts.isEmpty());
}

// ---- key filters and length limits ----

TEST_F(WindowTest, KeyFiltersPerKind) {
    // Digits would pass the content filter of the number fields, so the Ctrl+V rows show whether
    // the key itself is let through: "12" arrives in numbers and codes, nothing in an SMS text.
    QGuiApplication::clipboard()->setText("12");
    // These helpers return functions that still need the widget, so a table row can carry its key
    // strokes as data. They capture their arguments by value because they outlive the call that
    // made them.
    const auto text = [](const char* t) { return [t](QWidget* w) { QTest::keyClicks(w, t); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](QWidget* w) { QTest::keyClick(w, k, m); };
    };
    // Sent as a key event that carries its own text, as a keyboard with such a key would deliver
    // it.
    const auto aacute = [](QWidget* w) {
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Aacute, QString::fromUtf8("á"), {});
    };
    // Enter goes between two digits so that an accepted one leaves a trace: the DTMF code becomes
    // "1\r\n2", while numbers and SMS texts read "12".
    const auto enterBetween = [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_1);
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_2);
    };
    const auto ctrlV = key(Qt::Key_V, Qt::ControlModifier);
    const struct {
        std::string field;
        const char* what;
        std::function<void(QWidget*)> keys;
        std::string result;
    } cases[] = {
        {"editTCV1_1", "letter", text("a"), ""},
        {"editTCV1_1", "plus", text("+"), "+"},
        {"editTCV1_1", "star", text("*"), ""},
        {"editTCV1_1", "hash", text("#"), ""},
        {"editTCV1_1", "space", text(" "), ""},
        {"editTCV1_1", "diacritic", aacute, ""},
        {"editTCV1_1", "Enter", enterBetween, "12"},
        {"editTCV1_1", "Ctrl+V", ctrlV, "12"},
        {"editTCV1_1", "digits", text("+421905"), "+421905"},
        {"editTCV1_1", "Alt+digit", key(Qt::Key_1, Qt::AltModifier), ""},
        {"MemoDTMFZAP1", "letter", text("a"), ""},
        {"MemoDTMFZAP1", "plus", text("+"), "+"},
        {"MemoDTMFZAP1", "star", text("*"), ""},
        {"MemoDTMFZAP1", "hash", text("#"), ""},
        {"MemoDTMFZAP1", "diacritic", aacute, ""},
        {"MemoDTMFZAP1", "Enter", enterBetween, "1\r\n2"},
        {"MemoDTMFZAP1", "Ctrl+V", ctrlV, "12"},
        {"MemoDTMFZAP1", "Alt+digit", key(Qt::Key_2, Qt::AltModifier), ""},
        {"memoSMSV1", "letter", text("a"), "a"},
        {"memoSMSV1", "plus", text("+"), "+"},
        {"memoSMSV1", "star", text("*"), "*"},
        {"memoSMSV1", "hash", text("#"), "#"},
        {"memoSMSV1", "diacritic", aacute, ""},
        {"memoSMSV1", "Enter", enterBetween, "12"},
        {"memoSMSV1", "Ctrl+V", ctrlV, ""},
        {"memoSMSV1", "Alt+letter", key(Qt::Key_A, Qt::AltModifier), ""},
        {"memoSMSV1", "Backspace",
         [](QWidget* w) {
             QTest::keyClicks(w, "ab");
             QTest::keyClick(w, Qt::Key_Backspace);
         },
         "a"},
    };
    for (const auto& c : cases) {
        // Several rows use the same field; without this the "+" of one row would still be there in
        // the next.
        fields().setText(c.field, "");
        QWidget* field = control(c.field);
        field->setFocus();
        c.keys(field);
        EXPECT_EQ(fields().text(c.field), c.result) << c.field << ": " << c.what;
    }
}

TEST_F(WindowTest, CopyAndCutWorkInNumbersAndNotInTexts) {
    fields().setText("editTCV1_1", "123");
    // The cut is proved twice, by the emptied field and by the clipboard. The 123 it leaves there
    // serves as the mark for the second half.
    pressKey("editTCV1_1", Qt::Key_A, Qt::ControlModifier);
    pressKey("editTCV1_1", Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(fields().text("editTCV1_1"), "");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123");

    fields().setText("memoSMSZAP1", "abc");
    // Selected by a call and not by a key, so what follows tests cut and copy alone. Had either
    // worked, the clipboard would hold "abc" instead of the earlier 123.
    memo("memoSMSZAP1")->selectAll();
    pressKey("memoSMSZAP1", Qt::Key_X, Qt::ControlModifier);
    pressKey("memoSMSZAP1", Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(fields().text("memoSMSZAP1"), "abc");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "123");
}

TEST_F(WindowTest, AFifteenthCharacterIsRefusedInEveryPhoneNumber) {
    for (const NumberChain& chain : numberChains()) {
        // Goes upwards because a position becomes usable once the one before it holds a number; in
        // another order the typing would meet disabled fields.
        for (int n = 1; n <= chain.length; ++n) {
            const std::string name = chain.fieldName(n);
            // Fifteen digits are typed, and the last one, the 5, must be missing.
            type(name, "123456789012345");
            ASSERT_EQ(fields().text(name), "12345678901234") << name;
        }
    }
}

TEST_F(WindowTest, DtmfCodeLimitCountsALineBreakAsTwo) {
    // The limit is 14 with a break counted as two. After 13 digits Return would make 15 and is
    // refused, while one more digit makes 14 and is taken.
    type("MemoDTMFVYP2", "1234567890123");
    pressKey("MemoDTMFVYP2", Qt::Key_Return);
    EXPECT_EQ(fields().text("MemoDTMFVYP2"), "1234567890123");
    type("MemoDTMFVYP2", "4");
    EXPECT_EQ(fields().text("MemoDTMFVYP2"), "12345678901234");

    // 12 digits and a break make exactly 14, so Return is accepted this time.
    fields().setText("MemoDTMFVYP2", "123456789012");
    // The expected text ends with the break, so the cursor has to stand behind the digits first.
    memo("MemoDTMFVYP2")->moveCursor(QTextCursor::End);
    pressKey("MemoDTMFVYP2", Qt::Key_Return);
    EXPECT_EQ(fields().text("MemoDTMFVYP2"), "123456789012\r\n");
}

TEST_F(WindowTest, SmsTextHoldsAHundredAndTwentySevenTypedCharacters) {
    // Three characters more than fit, so the limit is met while typing and the surplus is dropped.
    type("memoSMSNV2", QString(130, 'x'));
    EXPECT_EQ(fields().text("memoSMSNV2"), std::string(127, 'x'));
}

TEST_F(WindowTest, PastedTextIsCutToTheLimit) {
    // The limit of 14 leaves the three letters and eleven of the digits. The letters stay because
    // paste() does not pass through the key filter.
    QGuiApplication::clipboard()->setText("abc12345678901234567");
    edit("editPOV1_1")->paste(); // as the context menu pastes: not filtered
    EXPECT_EQ(fields().text("editPOV1_1"), "abc12345678901");

    // The break counts as two here as well: 120 + 2 leaves room for five of the six z, 127
    // together.
    QGuiApplication::clipboard()->setText(QString(120, 'y') + "\nzzzzzz");
    memo("memoSMSVYP1")->paste();
    EXPECT_EQ(fields().text("memoSMSVYP1"), std::string(120, 'y') + "\r\nzzzzz");
}

TEST_F(WindowTest, TextSetLikeAFileSetsItIsTakenWhole) {
    // Both are longer than typing allows, 20 against 14 and 200 against 127. A value set from code
    // is kept whole, so reading it back gives what was set.
    const std::string longNumber(20, '7');
    const std::string longText(200, 'q');
    fields().setText("editPZS1_1", longNumber);
    fields().setText("memoSMSV1", longText);
    fields().setText("SpinCASRELE1", "1000");
    EXPECT_EQ(fields().text("editPZS1_1"), longNumber);
    EXPECT_EQ(fields().text("memoSMSV1"), longText);
    EXPECT_EQ(fields().text("SpinCASRELE1"), "1000");
    // The limit comes back once the text fits it, set from code or typed.
    fields().setText("editPZS1_1", "1");
    // The 1 set above leaves room for 13 more, so the last two of these fifteen digits are
    // refused.
    type("editPZS1_1", "234567890123456");
    EXPECT_EQ(fields().text("editPZS1_1"), "12345678901234");
    fields().setText("editPZS1_1", longNumber);
    // Emptying an overlong text by hand also makes it fit again, so the typing that follows meets
    // the limit.
    erase("editPZS1_1");
    type("editPZS1_1", "123456789012345");
    EXPECT_EQ(fields().text("editPZS1_1"), "12345678901234");
    erase("SpinCASRELE1");
    // By typing, a relay time takes three characters, although setText() put four there above.
    type("SpinCASRELE1", "1234");
    EXPECT_EQ(fields().text("SpinCASRELE1"), "123");
}

TEST_F(WindowTest, MultiLineTextsJoinTheirLinesWithCrLf) {
    fields().setText("memoSMSZAP2", "on\r\nnow");
    // The control keeps a bare line feed and the field interface speaks CR LF. The change is made
    // both ways, so a text set with CR LF reads back the same.
    EXPECT_EQ(memo("memoSMSZAP2")->toPlainText(), "on\nnow");
    EXPECT_EQ(fields().text("memoSMSZAP2"), "on\r\nnow");
}

// ---- chain handlers ----

// The rules themselves, through the field interface, are the field contract's
// (windowfields_test.cpp); these check what the window adds: the colours and
// the typing.

class ChainTest : public WindowTest {
protected:
    // Changes a field's text as the user would.
    void change(const std::string& name, const std::string& text) {
        // The text passes through empty on its way to the new one, so a filled first position
        // triggers the chain's emptying even when a number follows. With an empty `text` nothing
        // is typed and the emptying is the whole change.
        erase(name);
        type(name, QString::fromStdString(text));
        // Makes sure that the filter and the limit let the text through; otherwise the checks
        // after change() would judge another state.
        ASSERT_EQ(fields().text(name), text) << name;
    }
};

TEST_F(ChainTest, EmptyingAMiddlePositionEmptiesAndDisablesTheRest) {
    // Fills the chain so that there is something to lose behind the third position.
    fillChain(fields(), chain(prefix::SmsNumbers, 1));
    fields().setText("memoSMSV1", "on");
    fields().setText("memoSMSNV1", "off");
    change("editTCV1_3", "");
    for (int n = 1; n <= 8; ++n) {
        const std::string name = fieldName(prefix::SmsNumbers, 1, n);
        // The third is empty yet still enabled, since the second holds a number, so it counts with
        // the usable ones here and with the empty ones two lines down. Positions 4 to 8 are
        // emptied and disabled.
        EXPECT_EQ(control(name)->isEnabled(), n <= 3) << name;
        EXPECT_EQ(isWhite(name), n <= 3) << name;
        EXPECT_EQ(fields().text(name).empty(), n >= 3) << name;
    }
    // The input's SMS texts depend on the first position, which still has its number.
    EXPECT_EQ(fields().text("memoSMSV1"), "on");
    EXPECT_EQ(fields().text("memoSMSNV1"), "off");
}

TEST_F(ChainTest, EmptyingTheFirstSmsNumberEmptiesAndGreysTheInputTexts) {
    fillChain(fields(), chain(prefix::SmsNumbers, 2));
    fields().setText("memoSMSV2", "on");
    fields().setText("memoSMSNV2", "off");
    change("editTCV2_1", "");
    for (int n = 2; n <= 8; ++n) {
        const std::string name = fieldName(prefix::SmsNumbers, 2, n);
        EXPECT_FALSE(control(name)->isEnabled()) << name;
        EXPECT_TRUE(isGrey(name)) << name;
        EXPECT_EQ(fields().text(name), "") << name;
    }
    // Grey is a mere colour for these two: unlike the number positions they stay enabled, so a
    // text can still be typed, as the next step does.
    for (const char* text : {"memoSMSV2", "memoSMSNV2"}) {
        EXPECT_EQ(fields().text(text), "") << text;
        EXPECT_TRUE(control(text)->isEnabled()) << text;
        EXPECT_TRUE(isGrey(text)) << text;
    }
    type("memoSMSV2", "still typed");
    EXPECT_EQ(fields().text("memoSMSV2"), "still typed");
    // Input 1 is another chain: untouched.
    EXPECT_TRUE(isWhite("memoSMSV1"));

    // The box is empty already, so the erase inside change() alters nothing and the chain's
    // emptying does not run again; the text typed meanwhile survives and turns white.
    change("editTCV2_1", "5");
    EXPECT_TRUE(isWhite("memoSMSV2"));
    EXPECT_TRUE(isWhite("memoSMSNV2"));
    EXPECT_EQ(fields().text("memoSMSV2"), "still typed");
}

TEST_F(ChainTest, EmptyingTheFirstRingingNumberEmptiesTheOutputTextsWhichStayWhite) {
    fillChain(fields(), chain(prefix::RingingNumbers, 2));
    fields().setText("memoSMSZAP2", "on");
    fields().setText("memoSMSVYP2", "off");
    change("editPOV2_1", "");
    // This chain has 64 positions where the SMS numbers have 8, and the emptying has to reach the
    // last of them.
    for (int n = 2; n <= 64; ++n) {
        const std::string name = fieldName(prefix::RingingNumbers, 2, n);
        EXPECT_FALSE(control(name)->isEnabled()) << name;
        EXPECT_TRUE(isGrey(name)) << name;
        EXPECT_EQ(fields().text(name), "") << name;
    }
    // Emptied as in the SMS chain, but without the grey: the colour rule of the input texts does
    // not apply to the output texts.
    for (const char* text : {"memoSMSZAP2", "memoSMSVYP2"}) {
        EXPECT_EQ(fields().text(text), "") << text;
        EXPECT_TRUE(control(text)->isEnabled()) << text;
        EXPECT_TRUE(isWhite(text)) << text;
    }
}

TEST_F(ChainTest, SoundAndStatusChainsTouchNoOtherField) {
    fillChain(fields(), chain(prefix::SoundNumbers, 1));
    // The status chain belongs to no input or output. It is asked for with number 0, and its field
    // names, such as editTCZSSMS_1, carry no such number.
    fillChain(fields(), chain(prefix::StatusNumbers, 0));
    fields().setText("memoSMSV1", "on");
    // Positions away from the start values, so that a reset of the lists would show.
    fields().setChoicePosition("comboTCZSSMS_IZ", 14);
    fields().setChoicePosition("comboTCZSSMS_CZ", 7);
    change("editPZS1_1", "");
    change("editTCZSSMS_1", "");
    for (int n = 2; n <= 8; ++n) {
        EXPECT_EQ(fields().text(fieldName(prefix::SoundNumbers, 1, n)), "");
        EXPECT_FALSE(fields().isUsable(fieldName(prefix::SoundNumbers, 1, n)));
        EXPECT_EQ(fields().text(fieldName(prefix::StatusNumbers, 0, n)), "");
        EXPECT_FALSE(fields().isUsable(fieldName(prefix::StatusNumbers, 0, n)));
    }
    EXPECT_EQ(fields().text("memoSMSV1"), "on");
    EXPECT_TRUE(isWhite("memoSMSV1"));
    EXPECT_EQ(fields().choiceText("comboTCZSSMS_IZ"), "180");
    EXPECT_EQ(fields().choiceText("comboTCZSSMS_CZ"), "07");
}

TEST_F(ChainTest, OneDigitInTheFirstPositionEnablesTheSecondOnly) {
    change("editTCV2_1", "7");
    EXPECT_TRUE(control("editTCV2_2")->isEnabled());
    EXPECT_TRUE(isWhite("editTCV2_2"));
    // The second position is usable but empty, so the third has nothing to follow.
    EXPECT_FALSE(control("editTCV2_3")->isEnabled());
    EXPECT_TRUE(isGrey("editTCV2_3"));
    // The same position in the other input and in the sound numbers shows that the chains do not
    // open one another.
    EXPECT_FALSE(control("editTCV1_2")->isEnabled());
    EXPECT_FALSE(control("editPZS2_2")->isEnabled());
}

TEST_F(ChainTest, ATextTypedBeforeTheFirstRingingNumberSurvivesIt) {
    // Typed while the chain is still empty. Going from empty to a number must not count as
    // emptying, or this text would be lost.
    type("memoSMSZAP1", "switch on");
    change("editPOV1_1", "+421");
    EXPECT_EQ(fields().text("memoSMSZAP1"), "switch on");
    EXPECT_TRUE(control("editPOV1_2")->isEnabled());
}

TEST_F(WindowTest, SettingAPositionAboveAnEmptyOneIsUndoneByTheRule) {
    // The first position is empty, so a number in the second breaks the rule that a chain has no
    // gaps; it is cleared again at once.
    fields().setText("editTCV1_2", "123");
    EXPECT_EQ(fields().text("editTCV1_2"), "");
    EXPECT_FALSE(control("editTCV1_2")->isEnabled());
    EXPECT_TRUE(isGrey("editTCV1_2"));
}

TEST_F(WindowTest, ADisabledFieldTakesNoTyping) {
    // In an empty chain the fifth position is disabled, so the keys sent to it have no effect.
    type("editPOV1_5", "12");
    EXPECT_EQ(fields().text("editPOV1_5"), "");
}

TEST_F(WindowTest, SettingTheSameTextRunsNoHandler) {
    // Greyed texts show whether the handler of input 1 ran: it would grey them.
    fields().setText("editTCV1_1", "");
    EXPECT_TRUE(isWhite("memoSMSV1"));
    fields().setText("memoSMSV1", "kept");
    // The second call repeats the text already there, which must change neither the text nor its
    // colour.
    fields().setText("memoSMSV1", "kept");
    fields().setText("SpinCASRELE1", "0");
    EXPECT_EQ(fields().text("memoSMSV1"), "kept");
    EXPECT_TRUE(isWhite("memoSMSV1"));
}

// ---- the image ----

TEST_F(WindowTest, FillBuildsTheImageFromTheControls) {
    // One value that is copied as text and one that becomes a byte: 255 has to appear as 0xFF at
    // index 5 of entry 174, while the number stands as typed in entry 1.
    fields().setText("editPOV1_1", "+421905123456");
    fields().setText("SpinCASRELE2", "255");
    window->fill();
    const ImageTable& table = TfHlavnyProbe(*window).imageTable();
    EXPECT_EQ(table.at(1).kind, 13);
    EXPECT_EQ(table.at(1).data.str(), "+421905123456");
    EXPECT_EQ(table.at(174).data.at(5), 0xFF);
    // A constant can be expected here because the window's clock is fixed for the tests and does
    // not follow the computer's time.
    EXPECT_EQ(table.at(239).data.str(), "24/03/03,09:05");
    EXPECT_EQ(table.at(239).kind, kindcode::ClockText);
}

TEST_F(WindowTest, FillStopsOnAnEmptyRelayTime) {
    // The field accepts an empty text, so the error arises in fill(), when the text is turned into
    // a number.
    fields().setText("SpinCASRELE1", "");
    try {
        window->fill();
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_STREQ(error.what(), "'' is not a valid integer value");
    }
    // Entry 239 gets the clock text in a complete run, as the test before shows. Its kind is still
    // 0, so fill() stopped before reaching it.
    EXPECT_EQ(TfHlavnyProbe(*window).imageTable().at(239).kind, 0);
}

TEST_F(WindowTest, AccessKeysPressTheButtons) {
    // Send then finds no port to open instead of one of the machine's.
    TfHlavnyProbe(*window).portList()->clear();
    const struct {
        Qt::Key key;
        QPushButton* button;
    } cases[] = {
        {Qt::Key_E, TfHlavnyProbe(*window).sendButton()},
        {Qt::Key_O, TfHlavnyProbe(*window).openButton()},
        {Qt::Key_S, TfHlavnyProbe(*window).saveButton()},
    };
    for (const auto& c : cases) {
        int clicks = 0;
        // The lambda holds `clicks` by reference, and that counter ends with the loop's pass, so
        // the connection is cut at the end of the pass.
        const auto connection =
            QObject::connect(c.button, &QPushButton::clicked, [&] { ++clicks; });
        type("editTCV1_1", "");
        // The key goes to the widget that has the focus and has to reach the button from there.
        // The check after the loop makes sure that no letter was typed into the field instead.
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
        // Open and Save, pressed by their access keys, click once their press
        // is shown; Send clicks at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 2000))
            << c.button->objectName().toStdString();
        QObject::disconnect(connection);
    }
    EXPECT_EQ(fields().text("editTCV1_1"), "");
}

TEST_F(WindowTest, SendsAccessKeyRunsSendWithinTheKeyPress) {
    // Send then finds no port to open and says so.
    TfHlavnyProbe(*window).portList()->clear();
    int clicks = 0;
    QObject::connect(TfHlavnyProbe(*window).sendButton(), &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    // Read without waiting, unlike in the test before: the click has to have run by the time
    // keyClick() returns.
    EXPECT_EQ(clicks, 1);
    // The list is empty, so no port name can stand between the parentheses.
    EXPECT_EQ(errors.texts, QStringList{"Specified device not found ()."});
    // The button must not be left looking pressed once the key has been handled.
    EXPECT_FALSE(TfHlavnyProbe(*window).sendButton()->isDown());
}
