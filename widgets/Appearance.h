#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class QLineEdit;

// Fonts and colours shared by the program's windows.

// The faces with Arial's metrics that the windows are laid out for, in the order they are asked
// for.
QStringList arialMetricFaces();
// The sans-serif face the windows use in place of MS Sans Serif, at the given point size.
QFont sansFont(double pointSize, bool bold = false);
// The face used in place of Arial (Liberation Sans, Arimo or Nimbus Sans).
QFont arialFont(double pointSize, bool bold = false);

constexpr double DefaultPointSize = 8.25;

inline const QColor SpeedTextColour{0, 128, 0};
inline const QColor SplashBlue{0, 0, 192};

// A borderless text box on the button-face colour, for the status lines.
void paintButtonFace(QLineEdit *box);
