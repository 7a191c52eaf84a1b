#include "app/FormPosition.h"

#include <QWidget>
#include <cmath>

#include "app/OnScreen.h"
#include "app/Settings.h"
#include "app/Twips.h"

namespace korvex {

namespace {

const QString kSection = QStringLiteral("FormPosition");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");

// Far beyond any desktop (a thousand inches), yet safe to turn into pixels.
constexpr double kFarthestTwips = 1440.0 * 1000.0;

}  // namespace

QString singleText(float value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e9f)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 7);
}

double positionFromText(const QString& text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > kFarthestTwips)
        return 0.0;
    return value;
}

void FormSetPosition(QWidget& form, const Settings& settings)
{
    const double left = positionFromText(settings.read(kSection, kLeft, QStringLiteral("0")));
    const double top = positionFromText(settings.read(kSection, kTop, QStringLiteral("0")));
    const QPoint stored(twipsToPixels(left, form.logicalDpiX()), twipsToPixels(top, form.logicalDpiY()));
    // Only the window moves: the stored place stays as it is until the next
    // close stores where the window is then.
    form.move(reachablePlace(QRect(stored, form.frameGeometry().size()), sessionScreens()));
}

void FormSavePosition(const QWidget& form, Settings& settings)
{
    const QPoint place = form.pos();
    settings.save(kSection, kLeft, singleText(static_cast<float>(pixelsToTwips(place.x(), form.logicalDpiX()))));
    settings.save(kSection, kTop, singleText(static_cast<float>(pixelsToTwips(place.y(), form.logicalDpiY()))));
}

}  // namespace korvex
