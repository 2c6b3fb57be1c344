// The pages the window does not show at start (input 2, output 2's ringing
// and control pages) are built after its first frame; whatever asks for them
// sooner has them built at once, and built they are the same as in a window
// built whole.
#include "windowfixture.h"

#include <QLabel>
#include <QTabWidget>

namespace {

const char* const SecondPageFields[] = {"editTCV2_1", "editPOV2_64", "SpinCASRELE2"};

std::unique_ptr<TfHlavny> newWindow(const QTemporaryDir& store) {
    MainWindowOptions options;
    options.registryPath = store.filePath("registry.reg").toStdString();
    return std::make_unique<TfHlavny>(options);
}

bool hasSecondPages(const QWidget& window) {
    return std::ranges::all_of(SecondPageFields,
                               [&](const char* name) { return findControl(window, name); });
}

QString describe(const QWidget& widget) {
    QString text =
        QString::fromLatin1(widget.metaObject()->className()) + ' ' + widget.objectName();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text += " '" + label->text() + "' " +
                (label->buddy() != nullptr ? label->buddy()->objectName() : QString());
    }
    return text;
}

// Every widget of the window in the order of the tree, with its place, state
// and look; then the focus chain's stops that Tab can reach, from the window
// round.
QStringList tree(QWidget& window) {
    QStringList lines;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QRect r = widget->geometry();
        lines << describe(*widget) + QStringLiteral(" in %1 at %2,%3 %4x%5 %6%7 %8 %9 %10")
                                         .arg(widget->parentWidget()->objectName())
                                         .arg(r.x())
                                         .arg(r.y())
                                         .arg(r.width())
                                         .arg(r.height())
                                         .arg(widget->isVisibleTo(&window) ? "shown" : "hidden")
                                         .arg(widget->isEnabled() ? "" : " disabled")
                                         .arg(widget->palette().color(QPalette::Base).name())
                                         .arg(widget->accessibleName())
                                         .arg(int(widget->focusPolicy()));
    }
    lines << "focus chain:";
    QWidget* next = &window;
    do {
        if (next->focusPolicy() & Qt::TabFocus) {
            lines << describe(*next);
        }
        next = next->nextInFocusChain();
    } while (next != &window);
    return lines;
}

void turnPages(QWidget& window, int page) {
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        tabs->setCurrentIndex(page);
    }
}

} // namespace

TEST(SecondPages, FollowTheFirstFrame) {
    const QTemporaryDir store;
    const auto window = newWindow(store);
    window->show();
    EXPECT_FALSE(hasSecondPages(*window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasSecondPages(*window); }));
}

// The same widgets, places, colours, names and focus chain, and the same
// pictures of the first and of the second pages, as a window whose fields
// were asked for before it was shown.
TEST(SecondPages, BuiltAfterTheFirstFrameAsInAWindowBuiltWhole) {
    const QTemporaryDir store;
    const auto whole = newWindow(store);
    whole->fields();
    whole->show();
    const auto later = newWindow(store);
    later->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(later.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasSecondPages(*later); }));
    EXPECT_EQ(tree(*later), tree(*whole));
    EXPECT_EQ(later->grab().toImage(), whole->grab().toImage());
    turnPages(*whole, 1);
    turnPages(*later, 1);
    EXPECT_EQ(later->grab().toImage(), whole->grab().toImage());
}

// Open from the command line, the image builder and the tests ask for the
// fields; a page control turned to a second page shows it built; a chain rule
// run on a first page before the first frame has every field to work on.
TEST(SecondPages, BuiltAtOnceWhenAskedForBeforeTheFirstFrame) {
    const QTemporaryDir store;
    const auto asked = newWindow(store);
    asked->fields().setText("editPOV2_1", "123");
    EXPECT_TRUE(findControl(*asked, "editPOV2_2")->isEnabled());

    const auto turned = newWindow(store);
    turned->show();
    turnPages(*turned, 1);
    ASSERT_TRUE(hasSecondPages(*turned));
    for (const char* name : SecondPageFields) {
        EXPECT_TRUE(findControl(*turned, name)->isVisible()) << name;
    }
    EXPECT_EQ(tree(*turned).size(), tree(*asked).size());

    const auto typed = newWindow(store);
    ASSERT_FALSE(hasSecondPages(*typed));
    static_cast<QLineEdit*>(findControl(*typed, "editTCV1_1"))->setText("5");
    EXPECT_TRUE(hasSecondPages(*typed));
    EXPECT_TRUE(findControl(*typed, "editTCV1_2")->isEnabled());
}
