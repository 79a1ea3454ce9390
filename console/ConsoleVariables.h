#pragma once

#include <QtGlobal>

// The main window's exchange variables, all 16-bit; flags are 0 for false and -1 for true. Each
// program's main() owns one set for the whole run and hands it to the console it makes.
struct ConsoleVariables
{
    qint16 SpeedReading = 0;    // result of the latest speed read; negative when nothing came
    qint16 LastSpeed = 0;       // last valid speed in mph, 0 to 255
    qint16 AwaitingReply = 0;   // flag: a poll went out and its reply is read on the next tick
    qint16 LastReply = 0;       // the value read after the latest poll
    qint16 ConnectAttempts = 0; // polls sent by the current set-up
    qint16 TransferStep = 0;    // 0 to 5: the next setting of a download or an upload
};

constexpr qint16 True16 = -1;
constexpr qint16 False16 = 0;
