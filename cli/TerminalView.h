#pragma once

#include <QString>

#include <functional>

#include "console/ConsoleView.h"

// The main window without a screen: what the console says goes to the terminal's progress line
// and its message to a question at the terminal. How an exchange ended is not read from here but
// from the console's results (ConsoleSession.h).
class TerminalView : public ConsoleView
{
public:
    QString status; // the latest status text, for messages

    // Called with every new status text.
    std::function<void(const QString &)> onStatus;
    // Called for the console's message; returns once the user has answered.
    std::function<void(const QString &)> onMessage;

    void showStatus(const QString &text) override;
    void showMessage(const QString &text) override;

    // The displays and fields are the window's; the command line takes their values from the
    // console's results and speed ticks, and hands an upload its settings as values.
    void showSpeed(const QString &) override {}
    void showFrequency(const QString &) override {}
    void showClock(const QString &) override {}
    void clearMeter() override {}
    void showMeterLevel(qint16) override {}
    void applyControlStates(const ControlStates &) override {}
    QString settingText(int) const override { return QString(); }
    void showSettingText(int, const QString &) override {}
    bool reLockAfterStop() const override { return false; }
    void setReLockAfterStop(bool) override {}
    void showReLockAfterStopUnknown() override {}
    bool reLockAfterStopKnown() const override { return true; }
    void selectSetting(int) override {}
};
