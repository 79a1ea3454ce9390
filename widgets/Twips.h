#pragma once

#include <QRect>
#include <QString>

// The window layouts are given in twips, 1/1440 inch: 15 twips per logical pixel at 96 dots
// per inch. Qt's own scaling takes care of larger screens.
constexpr int twips(int t)
{
    return (t >= 0 ? t + 7 : t - 7) / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Names a control and places it, its position and size given in twips.
template <typename Widget>
Widget *place(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twipsRect(left, top, width, height));
    return widget;
}
