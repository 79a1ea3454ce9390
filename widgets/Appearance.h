#pragma once

#include <QColor>
#include <QFont>

class QLineEdit;

// Fonts and colours shared by the program's windows.

// The sans-serif face the windows use in place of MS Sans Serif, at the given point size.
QFont sansFont(double pointSize, bool bold = false);
// The face used in place of Arial (Liberation Sans or the nearest sans-serif).
QFont arialFont(double pointSize, bool bold = false);

constexpr double DefaultPointSize = 8.25;

inline const QColor SpeedTextColour{0, 128, 0};
inline const QColor SplashBlue{0, 0, 192};

// A borderless text box on the button-face colour, for the status lines.
void paintButtonFace(QLineEdit *box);
