#pragma once

#include "console/ControlStates.h"

// The main window's command buttons and speed displays in each state, written out here as the
// window's design gives them, so that tests never take them from controlStatesFor() itself.
// In order: Set Up Remote, Get Speed, Get Parameters, Send Parameters, Reset, speed displays,
// and whether the setting fields take edits (all but an upload's leave them editable).
namespace Buttons {

constexpr ControlStates StartUp{true, true, false, false, false, true};     // also after Reset
constexpr ControlStates SettingUp{true, false, false, false, false, false}; // or given up
constexpr ControlStates Connected{false, false, true, true, true, false};
// A second Get or Send would put 'R' or 'W' into the middle of a transfer: only Reset is on.
constexpr ControlStates Downloading{false, false, false, false, true, false};
// An upload sends what the fields held at the click: they take no edits until it ends.
constexpr ControlStates Uploading{false, false, false, false, true, false, false};

} // namespace Buttons
