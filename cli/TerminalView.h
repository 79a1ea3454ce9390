#pragma once

#include <QString>

#include <array>
#include <functional>

#include "console/ConsoleView.h"
#include "SettingsText.h"

// The main window's displays and fields as plain members, for the console to drive without a
// screen. The command line reads what the console showed and fills the fields before an upload.
class TerminalView : public ConsoleView
{
public:
    QString status;
    QString speed = QStringLiteral("0 mph");
    QString frequency = QStringLiteral("0 Hz");
    QString clock;
    qint16 meterLevel = 0;
    ControlStates states{};

    std::array<QString, UnitProtocol::ParameterCount> fields; // the flag's entry is unused
    bool reLock = false;

    // Called with every new status text.
    std::function<void(const QString &)> onStatus;
    // Called for the console's message; returns once the user has answered.
    std::function<void(const QString &)> onMessage;

    // Forgets which settings arrived, before a download.
    void forgetSettings();
    // What the latest download brought, a setting that did not arrive without a value.
    SettingsText::ReadSettings downloaded() const;
    // Fills the fields as a user would type these settings.
    void enterSettings(const UnitProtocol::UnitParameters &settings);

    void showStatus(const QString &text) override;
    void showSpeed(const QString &text) override { speed = text; }
    void showFrequency(const QString &text) override { frequency = text; }
    void showClock(const QString &text) override { clock = text; }
    void clearMeter() override { meterLevel = 0; }
    void showMeterLevel(qint16 level) override { meterLevel = level; }
    void applyControlStates(const ControlStates &controlStates) override { states = controlStates; }
    QString settingText(int position) const override { return fields.at(position); }
    void showSettingText(int position, const QString &text) override;
    bool reLockAfterStop() const override { return reLock; }
    void setReLockAfterStop(bool checked) override;
    void selectSetting(int) override {}
    void showMessage(const QString &text) override;

private:
    std::array<bool, UnitProtocol::ParameterCount> m_arrived{};
};
