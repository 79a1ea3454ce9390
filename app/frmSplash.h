#pragma once

#include <QWidget>

#include "Form1.h"

class QFrame;
class QLabel;

// The splash window that stands in front while the program starts. A click on its frame's free
// area, or any key that types a character, shows the main window and closes the splash.
class frmSplash : public QWidget
{
    Q_OBJECT

public:
    static frmSplash *showSplash(MainWindowState state);
    static frmSplash *instance();

    QFrame *Frame1;
    QLabel *Image1;
    QLabel *lblCompanyProduct;
    QLabel *lblProductName;
    QLabel *Label1;
    QLabel *lblVersion;
    QLabel *lblCompany;
    QLabel *lblCopyright;

    // Shows the main window and closes the splash. Invokable, so the test remote control and
    // the start-up probe can dismiss it by name.
    Q_INVOKABLE void dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit frmSplash(MainWindowState state);

    MainWindowState m_state; // what the main window loads with, should it have to load
};
