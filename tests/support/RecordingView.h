#pragma once

#include <QStringList>

#include <array>
#include <functional>

#include "console/ConsoleView.h"

// A main window without widgets: remembers what the console showed, and answers its questions
// from plain members that a test sets.
struct RecordingView : ConsoleView
{
    QString status;
    QString speed = QStringLiteral("0 mph");
    QString frequency = QStringLiteral("0 Hz");
    QString clock;
    QStringList meterCalls; // "clear" and "level N", in order
    ControlStates states{};
    std::array<QString, 6> fields;
    bool flag = false;
    bool flagKnown = true; // false: the box shows neither state
    int selected = -1;
    QStringList messages;
    std::function<void(const QString &)> onMessage; // runs while the message is "open"

    void showStatus(const QString &text) override { status = text; }
    void showSpeed(const QString &text) override { speed = text; }
    void showFrequency(const QString &text) override { frequency = text; }
    void showClock(const QString &text) override { clock = text; }
    void clearMeter() override { meterCalls << QStringLiteral("clear"); }
    void showMeterLevel(qint16 level) override
    {
        meterCalls << QStringLiteral("level %1").arg(level);
    }
    void applyControlStates(const ControlStates &s) override { states = s; }
    QString settingText(int position) const override { return fields.at(position); }
    void showSettingText(int position, const QString &text) override { fields.at(position) = text; }
    bool reLockAfterStop() const override { return flag; }
    void setReLockAfterStop(bool checked) override
    {
        flag = checked;
        flagKnown = true;
    }
    void showReLockAfterStopUnknown() override
    {
        flag = false;
        flagKnown = false;
    }
    bool reLockAfterStopKnown() const override { return flagKnown; }
    void selectSetting(int position) override { selected = position; }
    void showMessage(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
};
