#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class UnitPort;

// The Ports window, in which the user types the COM number of the unit's port. Every change of
// the number closes the port selected so far and takes the new number; OK opens that port and
// says in the window whether it opened. Opening the window shows the number chosen so far, which
// is no change, and closing it leaves the port as it is: a look changes nothing.
class Form3 : public QWidget
{
    Q_OBJECT

public:
    // Shows the Ports window, modeless; loads it first when it is not loaded, else brings it
    // forward.
    static void showWindow(UnitPort &port);
    // The Ports window if it is loaded, else nullptr.
    static Form3 *instance();

    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *Text1; // the COM number
    QPushButton *Command1;
    QLineEdit *Text2; // the outcome of OK

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Form3(UnitPort &port);
    void buildControls();
    void Form_Load();
    void Text1_Change();
    void Command1_Click();

    UnitPort &m_port; // the unit's port, whose number this window chooses
};
