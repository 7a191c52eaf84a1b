#include "app/OnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace korvex {

namespace {

// A strip this high along the window's top, at least this wide on one screen,
// is enough to take hold of the window and drag it.
constexpr int kGrabHeight = 20;
constexpr int kGrabWidth = 100;

bool canBeGrabbed(const QRect& window, const std::vector<ScreenArea>& screens)
{
    const int height = std::min(kGrabHeight, window.height());
    const int width = std::min(kGrabWidth, window.width());
    const QRect strip(window.left(), window.top(), window.width(), height);
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenArea& screen) {
        const QRect seen = strip.intersected(screen.geometry);
        return seen.height() >= height && seen.width() >= width;
    });
}

long long shownArea(const QRect& window, const QRect& screen)
{
    const QRect seen = window.intersected(screen);
    return seen.isEmpty() ? 0 : static_cast<long long>(seen.width()) * seen.height();
}

// The nearest start that keeps [start, start + length) inside the area,
// its start when it is too long to fit.
int fitted(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

QPoint reachablePlace(const QRect& window, const std::vector<ScreenArea>& screens)
{
    if (screens.empty() || canBeGrabbed(window, screens))
        return window.topLeft();

    std::size_t best = 0;
    long long bestArea = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const long long area = shownArea(window, screens[i].geometry);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    const ScreenArea& screen = screens[best];
    const QRect area = screen.available.isEmpty() ? screen.geometry : screen.available;
    return {fitted(window.left(), window.width(), area.left(), area.width()),
            fitted(window.top(), window.height(), area.top(), area.height())};
}

std::vector<ScreenArea> sessionScreens()
{
    std::vector<ScreenArea> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        result.push_back({primary->geometry(), primary->availableGeometry()});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            result.push_back({screen->geometry(), screen->availableGeometry()});
    }
    return result;
}

}  // namespace korvex
