#pragma once

#include <QWidget>

// The Ports window.
class Form3 : public QWidget
{
    Q_OBJECT

public:
    // Shows the Ports window, modeless; loads it first when it is not loaded.
    static void showWindow();
};
