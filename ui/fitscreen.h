#pragma once

class QRect;
class QSize;
class QWidget;

// Places a window of a fixed plan on the screen's available area. A plan that
// fits is shown whole, centred. A larger one (a high scale on a small screen)
// is shown unchanged inside a scroll area, in a window that fits the area
// with room for its title bar and can be resized up to the whole plan. The
// window's controls, which are its children, move into the scrolled plan.
void fitToScreen(QWidget& window, const QSize& plan, const QRect& available);
