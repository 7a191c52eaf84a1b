#pragma once
// Where a window may open so that the operator can reach it: a stored place
// can lie off every screen after a monitor was removed or rearranged, or when
// the stored value is simply wrong.

#include <QPoint>
#include <QRect>
#include <vector>

namespace korvex {

struct ScreenArea {
    QRect geometry;   // the whole screen, in desktop coordinates
    QRect available;  // without the desktop's panels
};

// The window's top-left corner, kept when its top edge (where the title bar
// is) shows on some screen across enough width to be grabbed; otherwise moved
// onto the screen that shows most of it, or onto the first screen (the
// primary) when none does, as far inside that screen's free area as it fits.
QPoint reachablePlace(const QRect& window, const std::vector<ScreenArea>& screens);

// The screens of this session, the primary first.
std::vector<ScreenArea> sessionScreens();

}  // namespace korvex
