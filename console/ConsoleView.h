#pragma once

#include <QString>
#include <QtGlobal>

#include "ControlStates.h"

// What the console needs of the main window: its displays, its setting fields and its
// message box. Form1 implements it with widgets; tests implement it with plain members.
class ConsoleView
{
public:
    virtual ~ConsoleView() = default;

    virtual void showStatus(const QString &text) = 0;
    virtual void showSpeed(const QString &text) = 0;     // Speeds
    virtual void showFrequency(const QString &text) = 0; // Frequency
    virtual void showClock(const QString &text) = 0;     // RTC
    virtual void clearMeter() = 0;                       // the meter's operation 4
    virtual void showMeterLevel(qint16 level) = 0;       // the meter's operation 3
    virtual void applyControlStates(const ControlStates &states) = 0;

    // The five number fields and the re-lock flag, by their position on the wire.
    virtual QString settingText(int position) const = 0;
    virtual void showSettingText(int position, const QString &text) = 0;
    virtual bool reLockAfterStop() const = 0;
    virtual void setReLockAfterStop(bool checked) = 0; // also makes the flag known
    // The flag's byte did not arrive: the box shows neither state until the user sets it.
    virtual void showReLockAfterStopUnknown() = 0;
    virtual bool reLockAfterStopKnown() const = 0;
    virtual void selectSetting(int position) = 0; // focus the field, its text selected

    // A modal message with an OK button; returns when the user pressed it.
    virtual void showMessage(const QString &text) = 0;
};
