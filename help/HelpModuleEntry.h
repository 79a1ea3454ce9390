#pragma once

#include <QString>

// The help window lives in a module of its own, ombrel-help, which the program loads the first
// time the window is shown. The module exports one function, found by this name: it shows the
// help window on the given address.
namespace HelpModuleEntry {

inline constexpr char ModuleName[] = "ombrel-help";
inline constexpr char FunctionName[] = "ombrelShowHelpBrowser";
using Function = void (*)(const QString &helpAddress);

} // namespace HelpModuleEntry
