#pragma once

#include <QWidget>

#include "Form1.h"

class QFrame;
class QLabel;
class QPushButton;

// The About window: the product picture and name, the support site's host name, a short
// notice and an OK button that returns to the main window.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    // Shows the About window, modeless; loads it first when it is not loaded, else brings it
    // forward.
    static void showWindow(MainWindowState state);
    // The About window if it is loaded, else nullptr.
    static Form2 *instance();

    QLabel *Picture1;
    QLabel *Label1;
    QLabel *Label2; // the support site's host name
    QFrame *Line1;
    QLabel *Label3;
    QLabel *Label4; // the short notice
    QPushButton *Command1;

private:
    explicit Form2(MainWindowState state);
    void buildControls();
    void Command1_Click();

    MainWindowState m_state; // what the main window loads with, should OK have to load it
};
