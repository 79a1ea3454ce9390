#pragma once

#include <QWidget>

// The About window.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    // Shows the About window, modeless; loads it first when it is not loaded.
    static void showWindow();
};
