/*
 * Converts twips to pixels and back; for example, 1440 twips at 96 dpi give 96 pixels.
 */
#include "app/Twips.h"

#include <cmath>

namespace korvex {

int twipsToPixels(double twips, int logicalDpi)
{
    return static_cast<int>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

double pixelsToTwips(int pixels, int logicalDpi)
{
    return static_cast<double>(pixels) * kTwipsPerInch / logicalDpi;
}

}  // namespace korvex
