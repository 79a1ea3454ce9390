#pragma once

// Which of the main window's command buttons are enabled, whether the speed displays show and
// whether the setting fields take edits, in each state of the console. One table, so the buttons
// can never drift out of step.
enum class ConsoleMode
{
    Idle,        // after start-up or Reset; also while Get Speed runs
    SettingUp,   // Set Up Remote polling, or given up
    Connected,   // the unit answered
    Downloading, // Get Parameters running
    Uploading,   // Send Parameters running
};

struct ControlStates
{
    bool setUpRemote;    // Command1
    bool getSpeed;       // Command5
    bool getParameters;  // Command3
    bool sendParameters; // Command4
    bool reset;          // Command6
    bool speedDisplays;  // Speeds, Frequency and LEDMeter1 shown
    // The five setting fields and the re-lock box take the user's edits. Not during an upload:
    // a value changed meanwhile would stand beside "Parameters sent" without having been sent.
    bool settingFields = true;

    bool operator==(const ControlStates &) const = default;
};

constexpr ControlStates controlStatesFor(ConsoleMode mode)
{
    switch (mode) {
    case ConsoleMode::Idle:
        return {true, true, false, false, false, true};
    case ConsoleMode::SettingUp:
        return {true, false, false, false, false, false};
    case ConsoleMode::Connected:
        return {false, false, true, true, true, false};
    // A second Get or Send mid-transfer would put 'R' or 'W' into the middle of a frame.
    case ConsoleMode::Downloading:
        return {false, false, false, false, true, false};
    case ConsoleMode::Uploading:
        return {false, false, false, false, true, false, false};
    }
    return {true, true, false, false, false, true};
}
