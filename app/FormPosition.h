#pragma once
// The window's place between runs: its left and top edges in twips, stored
// under section "FormPosition", keys "Left" and "Top", as the text of a
// single-precision number.

#include <QString>

class QWidget;

namespace korvex {

class Settings;

// Moves the window to the stored place; a missing value, or one that is not a
// number the screen can hold, counts as 0. A place where the window could not
// be reached is moved onto a screen (reachablePlace).
void FormSetPosition(QWidget& form, const Settings& settings);

// Stores the window's current left, then its top.
void FormSavePosition(const QWidget& form, Settings& settings);

// A single-precision number as text: whole numbers without decimals ("1440"),
// others with up to 7 significant digits ("1234.5").
QString singleText(float value);

// The stored text read as a position in twips; 0 when it is not a number or
// lies beyond any screen.
double positionFromText(const QString& text);

}  // namespace korvex
