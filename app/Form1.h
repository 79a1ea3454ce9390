#pragma once

#include <QMainWindow>
#include <QPointer>

#include "console/ConsoleVariables.h"
#include "console/ConsoleView.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class UnitConsole;
struct ExchangeResult;
class UnitPort;
namespace LEDMETERLib {
class LEDMeter;
}

// What the main window works on, owned by main() for the whole run: the unit's port and the
// main window's variables, which keep their values when the window is closed and loaded again.
struct MainWindowState
{
    UnitPort &port;
    ConsoleVariables &variables;
};

// The address the help browser opens when it loads: empty until the Help menu sets it, then
// kept for the run.
QString &HelpAddress();

// The main window: the unit's six settings, the live speed displays, the command buttons,
// the status and clock lines, and the menus. Closing it closes the unit's port; showing it
// again after that builds it afresh and runs its load sequence once more.
class Form1 : public QMainWindow, public ConsoleView
{
    Q_OBJECT

public:
    // The main window if it is loaded, else nullptr.
    static Form1 *instance();
    // Shows the main window. One that is not loaded is loaded (splash, port and all) and stays
    // hidden behind the new splash until that is dismissed.
    static void showMainWindow(MainWindowState state);
    // Loads the main window: it stays hidden behind the splash until the splash is dismissed.
    static Form1 *load(MainWindowState state);

    ~Form1() override;

    UnitConsole &console() { return *m_console; }

    // ConsoleView
    void showStatus(const QString &text) override;
    void showSpeed(const QString &text) override;
    void showFrequency(const QString &text) override;
    void showClock(const QString &text) override;
    void clearMeter() override;
    void showMeterLevel(qint16 level) override;
    void applyControlStates(const ControlStates &states) override;
    QString settingText(int position) const override;
    void showSettingText(int position, const QString &text) override;
    bool reLockAfterStop() const override;
    void setReLockAfterStop(bool checked) override;
    void showReLockAfterStopUnknown() override;
    bool reLockAfterStopKnown() const override;
    void selectSetting(int position) override;
    void showMessage(const QString &text) override;

    // Set Up Remote Unit
    QGroupBox *Frame1;
    QLineEdit *CalbNo;
    QLabel *Label1;
    QLineEdit *LockDelay;
    QLabel *Label2;
    QLineEdit *LockSpeed;
    QLabel *Label3;
    QLineEdit *Alarm1;
    QLabel *Label4;
    QLineEdit *Alarm2;
    QLabel *Label5;
    QCheckBox *LockStopGo;
    QLabel *Label6;
    // Info
    QGroupBox *Frame2;
    QLineEdit *Speeds;
    QLabel *Label7;
    LEDMETERLib::LEDMeter *LEDMeter1;
    QLineEdit *Frequency;
    QLabel *Label8;
    // Control
    QGroupBox *Frame3;
    QPushButton *Command1; // Set Up Remote
    QPushButton *Command5; // Get Speed
    QPushButton *Command3; // Get Parameters
    QPushButton *Command6; // Reset
    QPushButton *Command4; // Send Parameters
    // Under the frames
    QLineEdit *Status;
    QLabel *Label11; // the support site's host name; a click opens the help browser
    QLineEdit *RTC;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit Form1(MainWindowState state);
    void buildControls();
    void buildMenus();
    void setFocusOrder();
    void Form_Load();

    // Menu items and the address label.
    void ComPorts_Click();
    void Contents_Click();
    void Supportonline_Click();
    void About_Click();
    void Label11_Click();
    void LockStopGo_Click();
    void Console_ExchangeEnded(const ExchangeResult &result);

    QLineEdit *settingField(int position) const;

    MainWindowState m_state;
    UnitConsole *m_console = nullptr;
    QString m_pendingAdvice;       // shown once the window is first shown
    bool m_label11Pressed = false; // the left button went down on the address label
};
