#pragma once

#include <QString>
#include <QtGlobal>

// The tooltip of a line that says the unit could not be reached on COM<portNumber> ("Could not
// open Port 1", a set-up that gave up): why, when the reason is known; what the doctor finds
// wrong with the port, found without sending anything; then which device the number means and
// what else the system lists. portOpenHere: the port is open, this program's own.
QString portTroubleTip(const QString &reason, qint16 portNumber, bool portOpenHere);
