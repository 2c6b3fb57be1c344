#include "windowfixture.h"

#include "darkpalette.h"
#include "link/senddialog/odoslat.h"
#include "ui/colours.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

namespace {

using AccessibilityTest = WindowTest;

// A window started under a theme's palette; the application's palette comes
// back afterwards.
template <QPalette (*palette)()> class ThemeTest : public WindowTest {
protected:
    void SetUp() override {
        QApplication::setPalette(palette());
        WindowTest::SetUp();
    }
    void TearDown() override { QApplication::setPalette(original); }

    const QPalette original = QApplication::palette();
};
using DarkThemeTest = ThemeTest<darkPalette>;
using DarkerThemeTest = ThemeTest<darkerPalette>;

// The places of the window's texts: labels, group titles and page tabs.
std::vector<std::pair<QString, QRect>> textPlaces(QWidget& window) {
    std::vector<std::pair<QString, QRect>> places;
    // Hidden widgets are left out because the picture does not show them, so their places would
    // hold pixels of something else. The rectangles are moved to window coordinates, which are
    // those of the picture.
    auto add = [&](const QString& text, const QWidget& on, const QRect& rect) {
        if (on.isVisible()) {
            places.emplace_back(text, QRect(on.mapTo(&window, rect.topLeft()), rect.size()));
        }
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        add(label->text(), *label, label->contentsRect());
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        // The title's place is estimated from the font: the width of the text plus 8 pixels, one
        // line high, from the box's top left corner.
        add(box->title(), *box,
            {0, 0, box->fontMetrics().horizontalAdvance(box->title()) + 8,
             box->fontMetrics().height()});
    }
    for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Taking 3 pixels off each side keeps the tab's frame out of the count, where its
            // colour could pass for the text's.
            add(tabs->tabText(i), *tabs, tabs->tabRect(i).adjusted(3, 3, -3, -3));
        }
    }
    return places;
}

QHash<QRgb, int> colourCounts(const QImage& picture, const QRect& place) {
    QHash<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    return counts;
}

QRgb commonest(const QHash<QRgb, int>& counts) {
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    return background;
}

QColor commonestColour(const QImage& picture, const QRect& place) {
    return QColor(commonest(colourCounts(picture, place)));
}

// The text colour of the widget drawn at the middle of a text's place.
QColor textColourAt(QWidget& window, const QRect& place) {
    QWidget* at = window.childAt(place.center());
    return (at != nullptr ? at : &window)->palette().color(QPalette::Active, QPalette::WindowText);
}

// The contrast of a text with its background in a picture of it: the
// background is the place's commonest colour, the text the colour that
// stands out most from it.
double shownContrast(const QImage& picture, const QRect& place) {
    const QHash<QRgb, int> counts = colourCounts(picture, place);
    const QRgb background = commonest(counts);
    double most = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        most = std::max(most, contrastRatio(QColor(background), QColor(it.key())));
    }
    return most;
}

// Every text of the window on both pages of each page control reads.
void expectReadableTexts(QWidget& window) {
    // Each page is brought to the front before the picture is taken, and the places are collected
    // anew, because visibility changes with the page.
    for (int page = 0; page < 2; ++page) {
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            tabs->setCurrentIndex(page);
        }
        const QImage picture = window.grab().toImage();
        for (const auto& [text, place] : textPlaces(window)) {
            EXPECT_GE(shownContrast(picture, place), 4.5)
                << text.toStdString() << " on page " << page + 1;
        }
    }
}

// What a screen reader speaks a control by: the name of the first object
// that labels it, else the control's own name.
QString spokenName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (face == nullptr) {
        return {};
    }
    const auto labels = face->relations(QAccessible::Label);
    return labels.isEmpty() ? face->text(QAccessible::Name)
                            : labels.constFirst().first->text(QAccessible::Name);
}

} // namespace

TEST_F(AccessibilityTest, EveryFieldHasANameOfItsOwnFromTheCaptionsAroundIt) {
    QSet<QString> names;
    for (const Field& field : fieldCatalogue()) {
        const QString name = spokenName(control(field.name));
        EXPECT_FALSE(name.isEmpty()) << field.name;
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
    const std::pair<std::string_view, QString> examples[] = {
        {"editTCV1_3", "Input 1, SMS number 3"},
        {"editPOV2_17", "Output 2, ringing position 17"},
        {"comboTCZSSMS_IZ", "Status SMS, interval in days, 0"},
        {"SpinCASRELE1", "Output 1, relay time in seconds"},
        {"memoSMSNV2", "Input 2, SMS text on deactivation"},
        {"editPZS1_8", "Input 1, sound-message number 8"},
        {"rbVST2_2", "Input 2, polarity NC"},
        {"editTCZSSMS_5", "Status SMS, number 5"},
        {"MemoDTMFVYP1", "Output 1, DTMF code off"},
        {"comboTCZSSMS_CZ", "Status SMS, hour, 00"},
    };
    for (const auto& [field, name] : examples) {
        EXPECT_EQ(spokenName(control(field)), name) << field;
    }
}

// A list speaks its place with its current item, keeps its list of items as
// its child and its expandable state, and has its position as a value (the
// events a screen reader hears are seen through AT-SPI).
TEST_F(AccessibilityTest, ListsSpeakTheirCurrentItemAndTellOfChanges) {
    QComboBox* interval = as<QComboBox>(IntervalField);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(interval);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    EXPECT_TRUE(face->state().expandable);
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->object(), interval->view());
    ASSERT_NE(face->valueInterface(), nullptr);

    fields().setChoicePosition(std::string(IntervalField), 7);
    EXPECT_EQ(face->text(QAccessible::Value), "7");
    EXPECT_EQ(face->text(QAccessible::Name), "Status SMS, interval in days, 7");
    EXPECT_EQ(face->valueInterface()->currentValue(), 7);
}

TEST_F(AccessibilityTest, TheRelayTimeIsASpinButtonWithItsUnitAndValue) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control("SpinCASRELE1"));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::SpinBox);
    EXPECT_TRUE(spokenName(control("SpinCASRELE1")).endsWith("in seconds"));
    ASSERT_NE(face->valueInterface(), nullptr);
    ASSERT_NE(face->textInterface(), nullptr);
    EXPECT_EQ(face->valueInterface()->maximumValue(), 255);
    pressKey("SpinCASRELE1", Qt::Key_Up);
    EXPECT_EQ(face->valueInterface()->currentValue(), 1.0);
    EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), "1");
}

TEST_F(AccessibilityTest, LabelsBesideOneFieldAreItsBuddies) {
    // caption, page or group, the field it stands beside (empty: over several)
    const struct {
        QString caption;
        const char* area;
        const char* field;
    } cases[] = {
        {"3. number", "TabSheet2", "editTCV2_3"},
        {"activation", "TabSheet1", "memoSMSV1"},
        {"Input polarity", "TabSheet1", ""},
        {"Send every", "GroupBox4", "comboTCZSSMS_IZ"},
        {"(hour)", "GroupBox4", "comboTCZSSMS_CZ"},
        {"8.number", "GroupBox4", "editTCZSSMS_8"},
        {"64.num.", "TabSheet10", "editPOV2_64"},
        {"- off", "TabSheet3", "MemoDTMFVYP1"},
        {"Activation time  (sec.)", "TabSheet4", "SpinCASRELE2"},
        {"SMS for outputs controlling", "TabSheet4", ""},
        {"Port:", "fHlavny", "comboPort"},
    };
    for (const auto& c : cases) {
        // findChild looks among the descendants and not at the window itself, so a caption placed
        // directly on the window needs this comparison by name.
        QWidget* area =
            window->objectName() == c.area ? window.get() : window->findChild<QWidget*>(c.area);
        ASSERT_NE(area, nullptr) << c.area;
        // An empty field name stands for a label that must have no buddy.
        QWidget* expected = *c.field != '\0' ? control(c.field) : nullptr;
        bool found = false;
        // Only the area's own labels count, so the same caption inside a nested group cannot
        // satisfy the case. If a caption occurs more than once in the area, one label with the
        // right buddy is enough.
        for (QLabel* label : area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            found = found || (label->text() == c.caption && label->buddy() == expected);
        }
        EXPECT_TRUE(found) << c.caption.toStdString() << " beside " << c.field;
    }
}

TEST(ReadableText, ContrastRatioAndTheChoiceOfTextColour) {
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, whichever
    // colour comes first.
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(255, 255, 223), QColor(255, 255, 223)), 1);
    EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(230, 230, 230), QColor(255, 225, 230)), 1.02, 0.05);
    const QColor light(230, 230, 230);
    const QColor grey(118, 118, 118);
    // Light grey on pale yellow is hardly visible, so black is chosen instead. The next two keep
    // the wanted colour: grey 118 on white reaches about 4.54, and light grey stands out well from
    // dark grey.
    EXPECT_EQ(readableText(QColor(255, 255, 223), light), QColor(Qt::black));
    EXPECT_EQ(readableText(QColor(255, 255, 255), grey), grey);
    EXPECT_EQ(readableText(QColor(53, 53, 53), light), light);
    EXPECT_EQ(readableText(QColor(255, 255, 223), Qt::black), QColor(Qt::black));
}

// The luminance is the sRGB formula's to the last digits, on every level of
// a channel.
TEST(ReadableText, LuminanceFollowsTheSrgbCurveOnEveryLevel) {
    const auto luminance = [](int level) {
        const float channel = QColor(level, level, level).redF();
        // The curve is a straight line near black and a power above it. Level 10 is 0.0392 and
        // takes the line, level 11 is 0.0431 and takes the power, so the loop tests both sides of
        // the bend.
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    for (int level = 0; level < 256; ++level) {
        const double expected = (1 + 0.05) / (luminance(level) + 0.05);
        // The tolerance grows with the expected value, which runs from 21 at level 0 down to 1 at
        // level 255.
        EXPECT_NEAR(contrastRatio(QColor(level, level, level), Qt::white), expected,
                    expected * 1e-12)
            << level;
    }
}

TEST_F(DarkThemeTest, TextOnTheFixedBackgroundsReadsUnderADarkTheme) {
    expectReadableTexts(*window);
}

TEST_F(AccessibilityTest, TextFollowsThePaletteWhenItChanges) {
    const QPalette light = QApplication::palette();
    // Taken before any palette change, for comparison with the window after a change to dark and
    // back.
    const QImage before = window->grab().toImage();
    QApplication::setPalette(darkPalette());
    expectReadableTexts(*window);
    QApplication::setPalette(light);
    expectReadableTexts(*window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        // The readability check leaves the second pages in front; without going back to the first,
        // the pictures would differ for that reason alone.
        tabs->setCurrentIndex(0);
    }
    EXPECT_EQ(window->grab().toImage(), before);
    // Back under the light theme, every text has the system's colour again.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::WindowText),
                  light.color(QPalette::Active, QPalette::WindowText))
            << widget->objectName().toStdString();
    }
}

namespace {

// A text of the window, its colour and the background it is drawn on.
struct ShownText {
    QString text;
    QColor colour;
    QColor background;
};

// Every text of the window on both pages of each page control and of the
// send dialog, with a typed text in a usable and a greyed field: its colour
// from the palette it is drawn with, its background from the palette for the
// fields and the dialog, else the commonest colour of its place on the
// screen (page controls and buttons paint faces of the style's own).
std::vector<ShownText> shownTexts(TfHlavny& window, FieldAccess& fields) {
    fields.setText("editTCV1_1", "1");
    fields.setText("editTCV1_1", ""); // greys the input's SMS texts
    fields.setText("memoSMSV1", "Greyed text");
    fields.setText("editTCV2_1", "+421905123456");
    std::vector<ShownText> texts;
    const auto add = [&texts](const QString& text, const QColor& colour, const QColor& on) {
        texts.push_back({text, colour, on});
    };
    for (int page = 0; page < 2; ++page) {
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            tabs->setCurrentIndex(page);
        }
        const QImage picture = window.grab().toImage();
        const auto measured = [&](const QWidget& on, const QRect& rect) {
            return commonestColour(picture, QRect(on.mapTo(&window, rect.topLeft()), rect.size()));
        };
        for (const auto& [text, place] : textPlaces(window)) {
            add(text, textColourAt(window, place), commonestColour(picture, place));
        }
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                add(button->text(), button->palette().color(QPalette::ButtonText),
                    measured(*button, button->rect().adjusted(3, 3, -3, -3)));
            }
        }
        for (QComboBox* list : window.findChildren<QComboBox*>()) {
            if (list->isVisible()) {
                add(list->currentText(), list->palette().color(QPalette::ButtonText),
                    measured(*list, list->rect().adjusted(3, 3, -20, -3)));
            }
        }
        for (QRadioButton* button : window.findChildren<QRadioButton*>()) {
            if (button->isVisible()) {
                add(button->text(), button->palette().color(QPalette::WindowText),
                    measured(*button, button->rect().adjusted(20, 0, 0, 0)));
            }
        }
    }
    const TfOdoslat& dialog = TfHlavnyProbe(window).sendDialog();
    const auto* status = dialog.findChild<QLabel*>(QStringLiteral("Label1"));
    add(status->text(), status->palette().color(QPalette::Active, QPalette::WindowText),
        dialog.palette().color(QPalette::Active, QPalette::Window));
    EXPECT_TRUE(fields.isGreyed("memoSMSV1"));
    for (const char* name : {"editTCV2_1", "memoSMSV1"}) {
        const QPalette& palette = findControl(window, name)->palette();
        add(QString::fromLatin1(name), palette.color(QPalette::Active, QPalette::Text),
            palette.color(QPalette::Active, QPalette::Base));
    }
    return texts;
}

// Prints the contrast of every text as a table; each reads (4.5:1), and a
// usable number box stands out from an unusable one (3:1).
void expectEveryTextReadsAndUsableBoxesStandOut(TfHlavny& window, FieldAccess& fields,
                                                const char* theme) {
    std::printf("%s theme\n%-34s %-9s %-9s %s\n", theme, "text", "colour", "on", "ratio");
    for (const ShownText& shown : shownTexts(window, fields)) {
        const double ratio = contrastRatio(shown.colour, shown.background);
        std::printf("%-34s %-9s %-9s %.2f\n", qPrintable(shown.text),
                    qPrintable(shown.colour.name()), qPrintable(shown.background.name()), ratio);
        EXPECT_GE(ratio, 4.5) << theme << ": " << shown.text.toStdString();
    }
    ASSERT_FALSE(fields.isUsable("editTCV1_2"));
    const auto base = [&window](const char* name, QPalette::ColorGroup group) {
        return findControl(window, name)->palette().color(group, QPalette::Base);
    };
    const QColor usable = base("editTCV1_1", QPalette::Active);
    const QColor unusable = base("editTCV1_2", QPalette::Disabled);
    std::printf("usable box %s, unusable %s: %.2f\n", qPrintable(usable.name()),
                qPrintable(unusable.name()), contrastRatio(usable, unusable));
    EXPECT_GE(contrastRatio(usable, unusable), 3) << theme;
}

} // namespace

TEST_F(AccessibilityTest, EveryTextReadsAndUsableBoxesStandOutUnderALightTheme) {
    expectEveryTextReadsAndUsableBoxesStandOut(*window, fields(), "light");
}

TEST_F(DarkerThemeTest, EveryTextReadsAndUsableBoxesStandOutUnderADarkTheme) {
    expectEveryTextReadsAndUsableBoxesStandOut(*window, fields(), "dark");
}
