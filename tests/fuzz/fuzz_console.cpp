// The main window's exchanges fed random sequences of button clicks, timer ticks, received
// bytes, field edits and pulled cables through an in-memory line.
//
// Checked after every step: the buttons are in one of the console's states, TransferStep stays
// within 0..5, and every byte that reaches the line is a protocol byte or, during an upload, the
// validated setting taken at the click.

#include <QCoreApplication>

#include <optional>

#include "console/SettingValidation.h"
#include "console/UnitConsole.h"
#include "FuzzInput.h"
#include "serial/Sio.h"
#include "support/RecordingView.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

namespace {

bool isKnownState(const ControlStates &states)
{
    for (ConsoleMode mode : {ConsoleMode::Idle, ConsoleMode::SettingUp, ConsoleMode::Connected,
                             ConsoleMode::Downloading, ConsoleMode::Uploading}) {
        if (controlStatesFor(mode) == states)
            return true;
    }
    return false;
}

bool isCommandByte(char byte)
{
    return QByteArray("1RWT9").contains(byte);
}

// What an upload must send, worked out from the fields the way a user reads the rules.
std::optional<UnitParameters> expectedUpload(const RecordingView &view)
{
    UnitParameters values{};
    for (int position = 0; position < ParameterCount; ++position) {
        if (position == ReLockAfterStop) {
            values[position] = view.flag ? 1 : 0;
            continue;
        }
        const SettingCheck check = checkSetting(view.fields[position]);
        if (check.verdict != SettingCheck::Valid)
            return std::nullopt;
        values[position] = quint8(check.value);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    Form1Variables() = {};
    MemoryPorts ports;
    MemoryLine &line = ports.line(0);
    UnitPort port;
    port.openFirstPort();
    RecordingView view;
    UnitConsole console(view, port, Form1Variables());
    std::optional<UnitParameters> upload;

    for (int steps = 0; !input.atEnd() && steps < 2000; ++steps) {
        const qsizetype sentBefore = line.sent.size();
        const int stepBefore = Form1Variables().TransferStep;
        const bool uploadTick = console.Timer4.interval() != 0;
        const bool sendClick = view.states.sendParameters;
        const int action = input.byte() % 16;

        switch (action) {
        case 0:
            if (view.states.setUpRemote)
                console.Command1_Click();
            break;
        case 1:
            if (view.states.getParameters)
                console.Command3_Click();
            break;
        case 2:
            if (sendClick) {
                upload = expectedUpload(view);
                console.Command4_Click();
            }
            break;
        case 3:
            if (view.states.getSpeed)
                console.Command5_Click();
            break;
        case 4:
            if (view.states.reset)
                console.Command6_Click();
            break;
        case 5:
            if (console.Timer1.interval())
                console.Timer1_Timer();
            break;
        case 6:
            if (console.Timer2.interval())
                console.Timer2_Timer();
            break;
        case 7:
            if (console.Timer3.interval())
                console.Timer3_Timer();
            break;
        case 8:
            if (uploadTick)
                console.Timer4_Timer();
            break;
        case 9:
        case 10:
            line.receive(QByteArray(1, char(input.byte())));
            break;
        case 11:
            view.fields[input.byte() % ParameterCount] = input.text();
            break;
        case 12:
            view.flag = !view.flag;
            break;
        case 13:
            line.pull();
            break;
        case 14:
            line.present = true;
            break;
        default: {
            // A burst of bytes from the unit.
            const int count = input.byte() % 40;
            QByteArray burst;
            for (int i = 0; i < count; ++i)
                burst.append(char(input.byte()));
            line.receive(burst);
        }
        }

        FUZZ_ASSERT(isKnownState(view.states));
        FUZZ_ASSERT(Form1Variables().TransferStep >= 0 && Form1Variables().TransferStep <= 5);
        const QByteArray sent = line.sent.mid(sentBefore);
        if (action == 8 && uploadTick) {
            FUZZ_ASSERT(upload.has_value());
            FUZZ_ASSERT(sent.size() <= 1);
            if (!sent.isEmpty())
                FUZZ_ASSERT(quint8(sent[0]) == (*upload)[stepBefore]);
        } else {
            for (char byte : sent)
                FUZZ_ASSERT(isCommandByte(byte));
        }
        if (action == 2 && sendClick && !upload.has_value()) {
            FUZZ_ASSERT(sent.isEmpty());
            FUZZ_ASSERT(console.mode() == ConsoleMode::Connected);
        }
    }
    return 0;
}
