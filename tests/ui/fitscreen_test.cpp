/*
 * Checks fitToScreen() against rectangles passed in, so the size of the real screen plays no part.
 * A plan that fits is centred and otherwise left alone; a larger one moves into a scroll area with
 * its measures unchanged, in a window cut down to the available space.
 */
#include "ui/fitscreen.h"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

constexpr QSize Plan{400, 300};

// A window of a fixed plan: a label at its far corner and a hidden one.
struct PlannedWindow {
    PlannedWindow() {
        window.setFixedSize(Plan);
        // Touches the plan's far edges, 380 + 20 = 400 and 280 + 20 = 300, so a clipped plan would
        // lose it first.
        corner->setGeometry(380, 280, 20, 20);
        hidden->hide();
    }
    QWidget window;
    QLabel* corner = new QLabel(QStringLiteral("x"), &window);
    QLabel* hidden = new QLabel(QStringLiteral("y"), &window);
};

} // namespace

TEST(FitToScreen, APlanThatFitsStaysWholeAndCentred) {
    PlannedWindow planned;
    fitToScreen(planned.window, Plan, QRect(100, 50, 800, 600));
    EXPECT_EQ(planned.window.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(planned.corner->parentWidget(), &planned.window);
    EXPECT_EQ(planned.window.size(), Plan);
    // Centred in the available area: 100 + (800 - 400) / 2 = 300 and 50 + (600 - 300) / 2 = 200.
    EXPECT_EQ(planned.window.pos(), QPoint(300, 200));
}

TEST(FitToScreen, ALargerPlanScrollsUnchangedInAWindowThatFits) {
    // The first area is too small both ways, the second in height alone.
    for (const QRect& available : {QRect(0, 0, 300, 200), QRect(10, 20, 500, 250)}) {
        PlannedWindow planned;
        fitToScreen(planned.window, Plan, available);
        // isVisible() is false for children of a window not yet shown.
        planned.window.show();
        auto* scroll = planned.window.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(scroll->widget(), nullptr);
        EXPECT_EQ(scroll->widget()->size(), Plan);
        EXPECT_EQ(planned.corner->parentWidget(), scroll->widget());
        EXPECT_EQ(planned.corner->geometry(), QRect(380, 280, 20, 20));
        EXPECT_TRUE(planned.corner->isVisible());
        EXPECT_FALSE(planned.hidden->isVisible());
        EXPECT_LE(planned.window.height(), available.height());
        EXPECT_LE(planned.window.width(), available.width());
        EXPECT_EQ(planned.window.pos(), available.topLeft());
        // The far corner can be scrolled to.
        scroll->ensureWidgetVisible(planned.corner);
        EXPECT_TRUE(scroll->viewport()->rect().contains(
            planned.corner->mapTo(scroll->viewport(), planned.corner->rect().bottomRight())));
    }
}
