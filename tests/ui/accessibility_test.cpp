#include "windowfixture.h"

#include "darkpalette.h"
#include "ui/colours.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

namespace {

using AccessibilityTest = WindowTest;

// A window started under the dark palette; the application's palette comes
// back afterwards.
class DarkThemeTest : public WindowTest {
protected:
    void SetUp() override {
        QApplication::setPalette(darkPalette());
        WindowTest::SetUp();
    }
    void TearDown() override { QApplication::setPalette(original); }

    const QPalette original = QApplication::palette();
};

// The places of the window's texts: labels, group titles and page tabs.
std::vector<std::pair<QString, QRect>> textPlaces(QWidget& window) {
    std::vector<std::pair<QString, QRect>> places;
    auto add = [&](const QString& text, const QWidget& on, const QRect& rect) {
        if (on.isVisible()) {
            places.emplace_back(text, QRect(on.mapTo(&window, rect.topLeft()), rect.size()));
        }
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        add(label->text(), *label, label->contentsRect());
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        add(box->title(), *box,
            {0, 0, box->fontMetrics().horizontalAdvance(box->title()) + 8,
             box->fontMetrics().height()});
    }
    for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            add(tabs->tabText(i), *tabs, tabs->tabRect(i).adjusted(3, 3, -3, -3));
        }
    }
    return places;
}

// The contrast of a text with its background in a picture of it: the
// background is the place's commonest colour, the text the colour that
// stands out most from it.
double shownContrast(const QImage& picture, const QRect& place) {
    QHash<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    double most = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        most = std::max(most, contrastRatio(QColor(background), QColor(it.key())));
    }
    return most;
}

// Every text of the window on both pages of each page control reads.
void expectReadableTexts(QWidget& window) {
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
        QWidget* area =
            window->objectName() == c.area ? window.get() : window->findChild<QWidget*>(c.area);
        ASSERT_NE(area, nullptr) << c.area;
        QWidget* expected = *c.field != '\0' ? control(c.field) : nullptr;
        bool found = false;
        for (QLabel* label : area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            found = found || (label->text() == c.caption && label->buddy() == expected);
        }
        EXPECT_TRUE(found) << c.caption.toStdString() << " beside " << c.field;
    }
}

TEST(ReadableText, ContrastRatioAndTheChoiceOfTextColour) {
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(255, 255, 223), QColor(255, 255, 223)), 1);
    EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(230, 230, 230), QColor(255, 225, 230)), 1.02, 0.05);
    const QColor light(230, 230, 230);
    const QColor grey(118, 118, 118);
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
        return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    for (int level = 0; level < 256; ++level) {
        const double expected = (1 + 0.05) / (luminance(level) + 0.05);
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
    const QImage before = window->grab().toImage();
    QApplication::setPalette(darkPalette());
    expectReadableTexts(*window);
    QApplication::setPalette(light);
    expectReadableTexts(*window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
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
