#pragma once
// The window's layout is given in twips (1440 to the inch) and mapped to
// pixels at the screen's logical resolution, each axis on its own.

namespace korvex {

inline constexpr int kTwipsPerInch = 1440;

// Rounded to the nearest pixel.
int twipsToPixels(double twips, int logicalDpi);

double pixelsToTwips(int pixels, int logicalDpi);

}  // namespace korvex
