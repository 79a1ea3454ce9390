#pragma once

#include <QStringList>

// The device behind each COM number, one line each: COM1 to COM4, then every higher number
// whose OMBREL_COMn variable is set, e.g.
//   COM1  /dev/ttyS0
//   COM3  /dev/pts/4  (set by OMBREL_COM3)
QStringList portLines();
