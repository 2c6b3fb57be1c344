#include "windowfixture.h"

#include <QAccessible>
#include <QLabel>
#include <QSet>

namespace {

using AccessibilityTest = WindowTest;

QString spokenName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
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
        {"comboTCZSSMS_IZ", "Status SMS, interval in days"},
        {"SpinCASRELE1", "Output 1, relay time in seconds"},
        {"memoSMSNV2", "Input 2, SMS text on deactivation"},
        {"editPZS1_8", "Input 1, sound message number 8"},
        {"rbVST2_2", "Input 2, input polarity NC"},
        {"editTCZSSMS_5", "Status SMS, number 5"},
        {"MemoDTMFVYP1", "Output 1, DTMF code off"},
        {"comboPort", "Port"},
    };
    for (const auto& [field, name] : examples) {
        EXPECT_EQ(spokenName(control(field)), name) << field;
    }
    // A list is spoken by its name, its item as the value.
    fields().setChoicePosition(std::string(IntervalField), 7);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(control(IntervalField))->text(QAccessible::Value),
              "7");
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
        QWidget* area = window->objectName() == c.area ? window.get()
                                                       : window->findChild<QWidget*>(c.area);
        ASSERT_NE(area, nullptr) << c.area;
        QWidget* expected = *c.field != '\0' ? control(c.field) : nullptr;
        bool found = false;
        for (QLabel* label : area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            found = found || (label->text() == c.caption && label->buddy() == expected);
        }
        EXPECT_TRUE(found) << c.caption.toStdString() << " beside " << c.field;
    }
}
