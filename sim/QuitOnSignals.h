#pragma once

#include <initializer_list>

// Makes the listed signals (SIGINT, SIGTERM...) end the event loop with status 0, so the
// program can clean up after itself instead of dying where it stands.
bool quitOnSignals(std::initializer_list<int> signalNumbers);
