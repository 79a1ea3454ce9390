#pragma once

// Which of the main window's command buttons are enabled, and whether the speed displays show,
// in each state of the console. One table, so the buttons can never drift out of step.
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
    case ConsoleMode::Downloading:
    case ConsoleMode::Uploading:
        // A second Get or Send mid-transfer would put 'R' or 'W' into the middle of a frame.
        return {false, false, false, false, true, false};
    }
    return {true, true, false, false, false, true};
}
