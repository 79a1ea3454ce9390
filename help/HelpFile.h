#pragma once

#include <QString>

// The program's own help page, as an address the help browser can open.
QString helpFileLocation();
