// The window's tab order: the focus chain as the window sets it, and as the
// user meets it, the focus walked by real Tab key presses.
#include "mainwindowprobe.h"
#include "windowfixture.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

QStringList names(std::string_view prefix, int number, int last) {
    QStringList out;
    for (int n = 1; n <= last; ++n) {
        out << QString::fromStdString(fieldName(prefix, number, n));
    }
    return out;
}

QString name(std::string_view prefix, int number) {
    return QString::fromStdString(fieldName(prefix, number));
}

// A page control's tab bar stands for the page control.
QString nameOf(const QWidget* widget) {
    return qobject_cast<const QTabBar*>(widget) ? widget->parentWidget()->objectName()
                                                : widget->objectName();
}

// The stops that `presses` presses of Tab visit from the focused control.
QStringList pressTab(int presses) {
    QStringList visited;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << nameOf(QApplication::focusWidget());
    }
    return visited;
}

// The window's focus chain from `first`, the widgets that Tab can reach.
QStringList tabChain(QWidget* first) {
    QStringList names;
    QWidget* widget = first;
    do {
        const bool tabBarPart = qobject_cast<QTabBar*>(widget->parentWidget()) != nullptr;
        if (widget->focusPolicy() & Qt::TabFocus && widget->focusProxy() == nullptr &&
            !tabBarPart) {
            names << nameOf(widget);
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return names;
}

QStringList named(std::initializer_list<std::string> list) {
    QStringList out;
    for (const std::string& name : list) {
        out << QString::fromStdString(name);
    }
    return out;
}

// Every stop of the window's tab order that the page `page` (0 or 1) of each
// page control shows, from the stop after Send round to Send; every number
// of every chain is filled, so every number is usable. The record panel and
// the hidden relay lists are no stops. A polarity pair is one stop, as every
// exclusive pair of radio buttons: Tab enters it at the button that last had
// the focus, NO at first, and the arrow keys move within it.
QStringList expectedCycle(int page) {
    const int input = page + 1;
    const int output = page + 1;
    QStringList cycle{"btnOtvorit", "btnUlozit", "comboPort", "PageControl6"};
    QStringList codes{name(prefix::DtmfOn, output), name(prefix::DtmfOff, output)};
    if (output == 2) {
        codes.swapItemsAt(0, 1); // the second output's code off comes first
    }
    cycle << codes << name(prefix::OutputOnText, output) << name(prefix::OutputOffText, output)
          << name(prefix::RelayTime, output);
    cycle << "PageControl1" << names(prefix::SmsNumbers, input, 8)
          << name(prefix::ActivationText, input) << name(prefix::DeactivationText, input)
          << names(prefix::SoundNumbers, input, 8)
          << QString::fromStdString(fieldName(prefix::Polarity, input, PolarityNO));
    cycle << names(prefix::StatusNumbers, 0, 8) << QString::fromUtf8(IntervalField.data())
          << QString::fromUtf8(HourField.data());
    cycle << "PageControl4" << names(prefix::RingingNumbers, output, 64);
    cycle << "btnOdoslat";
    return cycle;
}

} // namespace

class TabOrderTest : public WindowTest, public testing::WithParamInterface<int> {
protected:
    // The stops that presses of `key` visit from Send until the focus is back
    // on Send, or at most `limit` of them.
    QStringList walkFromSend(Qt::Key key, qsizetype limit) {
        TfHlavnyProbe(*window).sendButton()->setFocus();
        QStringList visited;
        while (visited.size() < limit) {
            QTest::keyClick(QApplication::focusWidget(), key);
            visited << nameOf(QApplication::focusWidget());
            if (QApplication::focusWidget() == TfHlavnyProbe(*window).sendButton()) {
                break;
            }
        }
        return visited;
    }
};

TEST_P(TabOrderTest, TabFromSendVisitsEveryGroupInOrderAndComesBack) {
    for (const NumberChain& numbers : numberChains()) {
        fillChain(fields(), numbers);
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        tabs->setCurrentIndex(GetParam());
    }
    const QStringList expected = expectedCycle(GetParam());
    // Bounded: a cycle that never returns to Send stops after twice its length.
    EXPECT_EQ(walkFromSend(Qt::Key_Tab, 2 * expected.size()), expected);

    // Shift+Tab runs the same cycle backwards.
    QStringList backwards(expected.rbegin() + 1, expected.rend());
    backwards << "btnOdoslat";
    EXPECT_EQ(walkFromSend(Qt::Key_Backtab, 2 * expected.size()), backwards);
}

INSTANTIATE_TEST_SUITE_P(FirstAndSecondPages, TabOrderTest, testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "First" : "Second"; });

TEST_F(WindowTest, TabOrderOfTheWindowPagesAndStatusGroup) {
    QStringList expected{"PageControl1"};
    for (int input = 1; input <= 2; ++input) {
        expected << names(prefix::SmsNumbers, input, 8)
                 << named({fieldName(prefix::ActivationText, input),
                           fieldName(prefix::DeactivationText, input)})
                 << names(prefix::SoundNumbers, input, 8) << names(prefix::Polarity, input, 2);
    }
    expected << names(prefix::StatusNumbers, 0, 8) << "comboTCZSSMS_IZ"
             << "comboTCZSSMS_CZ";
    expected << "PageControl4" << names(prefix::RingingNumbers, 1, 64)
             << names(prefix::RingingNumbers, 2, 64);
    expected << "btnOdoslat"
             << "btnOtvorit"
             << "btnUlozit"
             << "comboPort"
             << "Edit1"
             << "Button1"
             << "Button2";
    expected << "PageControl6"
             << "MemoDTMFZAP1"
             << "MemoDTMFVYP1"
             << "memoSMSZAP1"
             << "memoSMSVYP1"
             << "ComboCASRELE1"
             << "SpinCASRELE1";
    expected << "MemoDTMFVYP2"
             << "MemoDTMFZAP2"
             << "memoSMSZAP2"
             << "memoSMSVYP2"
             << "ComboCASRELE2"
             << "SpinCASRELE2";
    QWidget* first = as<QTabWidget>("PageControl1")->tabBar();
    EXPECT_EQ(tabChain(first), expected);
}

TEST_F(WindowTest, TabMovesFromSendAlongTheButtonsToTheControlGroup) {
    // The hidden panel is passed over.
    EXPECT_EQ(pressTab(5), QStringList({"btnOtvorit", "btnUlozit", "comboPort", "PageControl6",
                                        "MemoDTMFZAP1"}));
}

TEST_F(WindowTest, TabOnAnInputPageRunsFromTheNumbersToTheTexts) {
    fillChain(fields(), chain(prefix::SmsNumbers, 1));
    fillChain(fields(), chain(prefix::SoundNumbers, 1));
    control("editTCV1_8")->setFocus();
    EXPECT_EQ(pressTab(4), QStringList({"memoSMSV1", "memoSMSNV1", "editPZS1_1", "editPZS1_2"}));
}
