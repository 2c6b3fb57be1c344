#include "fitscreen.h"

#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// What the window manager adds around a window: a title bar and a border.
// The window does not know its frame before it is shown; the style's title
// bar stands in for it.
QSize frameAllowance(const QWidget& window) {
    const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return {2 * border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border};
}

} // namespace

void fitToScreen(QWidget& window, const QSize& plan, const QRect& available) {
    if (plan.width() <= available.width() && plan.height() <= available.height()) {
        window.move(available.center() - QRect(QPoint(), plan).center());
        return;
    }
    auto* content = new QWidget(&window);
    content->setObjectName(QStringLiteral("plan"));
    content->setFixedSize(plan);
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == content || child->isWindow()) {
            continue;
        }
        // A widget given a new parent is hidden; those not hidden on purpose
        // show with the window.
        const bool hidden =
            child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->isHidden();
        child->setParent(content);
        child->setVisible(!hidden);
    }
    auto* scroll = new QScrollArea(&window);
    scroll->setObjectName(QStringLiteral("planScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize whole = plan + QSize(bar, bar);
    window.setMinimumSize(whole.boundedTo(QSize(200, 150)));
    window.setMaximumSize(whole);
    const QSize allowance = frameAllowance(window);
    window.resize((available.size() - allowance).boundedTo(whole));
    window.move(available.topLeft()); // of its frame
}
