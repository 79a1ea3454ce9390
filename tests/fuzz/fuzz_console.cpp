// The main window's exchanges fed random sequences of button clicks, timer ticks, received
// bytes, field edits and pulled cables through an in-memory line.
//
// Checked after every step, on what the console really did: the bytes each step put on the line
// (none for a click that only starts a timer, 'R', 'W', "T9" for the clicks that send, at most one
// poll per set-up or download tick, and during an upload the setting a small reference in this
// file works out from the field texts), the status line (one of the texts the console may show),
// the buttons while a set-up or a transfer runs and when one has just ended, and TransferStep
// within 0..5. Time, on the console's clock, passes by a timer's period at each of its ticks and
// by StepMs at every other step, so that a few steps between two ticks of a transfer hold it up
// as a stalled program would: no byte of a transfer may leave more than the frame's limit after
// the one before it. A download refused for noise leaves no field showing a value.

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <optional>

#include "console/UnitConsole.h"
#include "FuzzInput.h"
#include "serial/Sio.h"
#include "support/ConsoleTimers.h"
#include "support/RecordingView.h"
#include "testing/MemorySerialDevice.h"

namespace {

constexpr int SettingCount = 6;
constexpr int FlagPosition = 2;
constexpr double FrameGapLimitMs = 500; // between two bytes of an upload or a download
constexpr double StepMs = 100;          // a click, an edit or bytes arriving
// Each timer's period, by its number.
constexpr double TickMs[] = {StepMs, 1000, 200, 200, 125};

// The buttons as the user sees them: Set Up Remote, Get Speed, Get Parameters, Send Parameters,
// Reset, whether the speed displays show, and whether the setting fields take edits.
constexpr ControlStates StartUp{true, true, false, false, false, true};
constexpr ControlStates SettingUp{true, false, false, false, false, false};
constexpr ControlStates Connected{false, false, true, true, true, false};
constexpr ControlStates Downloading{false, false, false, false, true, false};
// An upload also locks the setting fields: what they show is what is being sent.
constexpr ControlStates Uploading{false, false, false, false, true, false, false};

// What a field sends, worked out from its text the way a user reads the rules, independently of
// the program's number reading: blanks, digits, and an optional fraction rounded half to even are
// sent when the whole number lies in 0..255; a text without a single digit is refused. Anything
// else (signs, exponents, tabs, letters after digits) is left to the unit tests.
struct FieldExpectation
{
    enum Kind
    {
        Sends,
        Refused,
        Unknown,
    } kind;
    int value = 0;
};

FieldExpectation expectedField(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^ *([0-9]{1,6})(?:\\.([0-9]{1,6}))? *$"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch())
        return {text.contains(digit) ? FieldExpectation::Unknown : FieldExpectation::Refused};
    const int whole = match.captured(1).toInt();
    const QString fraction = match.captured(2);
    const bool exact = fraction.count(QLatin1Char('0')) == fraction.size();
    if (whole > 255 || (whole == 255 && !exact))
        return {FieldExpectation::Refused};
    int value = whole;
    if (!fraction.isEmpty()) {
        const bool half = fraction[0] == QLatin1Char('5') &&
                          fraction.mid(1).count(QLatin1Char('0')) == fraction.size() - 1;
        if (fraction[0] > QLatin1Char('5') || (fraction[0] == QLatin1Char('5') && !half) ||
            (half && whole % 2 == 1))
            ++value;
    }
    return {FieldExpectation::Sends, value};
}

// The whole upload: the six bytes, refused (nullopt inside), or unknown (nullopt outside).
std::optional<std::optional<UnitProtocol::UnitParameters>> expectedUpload(const RecordingView &view)
{
    if (!view.flagKnown) // neither downloaded nor set since: nothing goes out
        return std::optional<UnitProtocol::UnitParameters>();
    UnitProtocol::UnitParameters values{};
    bool unknown = false;
    for (int position = 0; position < SettingCount; ++position) {
        if (position == FlagPosition) {
            values[position] = view.flag ? 1 : 0;
            continue;
        }
        const FieldExpectation field = expectedField(view.fields[position]);
        if (field.kind == FieldExpectation::Refused)
            return std::optional<UnitProtocol::UnitParameters>();
        if (field.kind == FieldExpectation::Unknown)
            unknown = true;
        values[position] = quint8(field.value);
    }
    if (unknown)
        return std::nullopt;
    return std::optional<UnitProtocol::UnitParameters>(values);
}

bool isStatusText(const QString &status)
{
    static const QRegularExpression texts(QStringLiteral(
        "^(|0|Trying to connect|Connected |Error connecting did you cycle power\\?"
        "|Downloading from remote|Parameters downloaded|Download incomplete, [0-5] of 6 received"
        "|Uploading to remote|Parameters sent|Error, enter 0 to 255|Receiving speed data 0"
        "|Error, set Re Lock after Stop"
        "|Reset sent to remote 0|Port 1 lost, check the cable"
        "|Port 1 is not open: see Options, Com Ports"
        "|Upload interrupted after [0-5] of 6: the unit may hold a mix, send again"
        "|Download interrupted after [0-5] of 6: the unit kept its settings, read again"
        "|Download refused, noise on the line: read again)$"));
    return texts.match(status).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QLocale::setDefault(QLocale::c()); // '.' as the decimal separator, as the reference reads
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    ConsoleVariables variables;
    MemoryPorts ports;
    MemoryLine &line = ports.line(0);
    UnitPort port;
    port.openFirstPort();
    RecordingView view;
    UnitConsole console(view, port, variables);
    double clockMs = 0;
    console.monotonicClock = [&clockMs] { return clockMs; };
    double lastByteMs = 0; // when the latest byte was put on the line
    // The upload the latest Send Parameters click should make: known, or not known by the
    // reference.
    std::optional<UnitProtocol::UnitParameters> upload;
    QList<ExchangeResult> announced; // the results of the current step
    QObject::connect(&console, &UnitConsole::exchangeEnded,
                     [&](const ExchangeResult &result) { announced << result; });

    for (int steps = 0; !input.atEnd() && steps < 2000; ++steps) {
        const qsizetype sentBefore = line.sent.size();
        const int stepBefore = variables.TransferStep;
        const bool uploadTick = timerInterval(console, 4) != 0;
        const bool sendClick = view.states.sendParameters;
        const bool portOpen = SioIsOpen(0);
        const QString statusBefore = view.status;
        announced.clear();
        std::optional<std::optional<UnitProtocol::UnitParameters>> expected;
        QByteArray allowed; // what this step may put on the line
        const int action = input.byte() % 16;
        const int tickedTimer = action >= 5 && action <= 8 ? action - 4 : 0;
        clockMs += TickMs[tickedTimer];

        switch (action) {
        case 0:
            if (view.states.setUpRemote)
                console.Command1_Click();
            break;
        case 1:
            if (view.states.getParameters) {
                console.Command3_Click();
                if (portOpen)
                    allowed = "R";
            }
            break;
        case 2:
            if (sendClick) {
                expected = expectedUpload(view);
                upload = expected ? *expected : std::nullopt;
                console.Command4_Click();
                if (portOpen && (!expected || expected->has_value()))
                    allowed = "W";
            }
            break;
        case 3:
            if (view.states.getSpeed)
                console.Command5_Click();
            break;
        case 4:
            if (view.states.reset) {
                console.Command6_Click();
                if (portOpen)
                    allowed = "T9";
            }
            break;
        case 5:
            if (timerInterval(console, 1))
                console.Timer1_Timer();
            break;
        case 6:
            if (timerInterval(console, 2)) {
                console.Timer2_Timer();
                allowed = "1";
            }
            break;
        case 7:
            if (timerInterval(console, 3)) {
                console.Timer3_Timer();
                allowed = "1";
            }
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
            view.fields[input.byte() % SettingCount] = input.text();
            break;
        case 12:
            view.setReLockAfterStop(!view.flag); // the user clicks the box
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

        // The bytes this step put on the line; a transfer's tick only in time.
        const QByteArray sent = line.sent.mid(sentBefore);
        if ((action == 7 || action == 8) && !sent.isEmpty())
            FUZZ_ASSERT(clockMs - lastByteMs <= FrameGapLimitMs);
        if (!sent.isEmpty())
            lastByteMs = clockMs;
        if (action == 8 && uploadTick) {
            FUZZ_ASSERT(sent.size() <= 1);
            if (!sent.isEmpty() && upload)
                FUZZ_ASSERT(quint8(sent[0]) == (*upload)[stepBefore]);
        } else if (action == 2 && !expected) {
            FUZZ_ASSERT(sent.isEmpty() || sent == allowed); // the reference cannot tell
        } else if (action == 1 || action == 2 || action == 4) {
            FUZZ_ASSERT(sent == allowed);
        } else {
            FUZZ_ASSERT(sent.isEmpty() || sent == allowed);
        }
        if (action == 2 && sendClick && portOpen && expected && !expected->has_value()) {
            FUZZ_ASSERT(view.status == QLatin1String("Error, enter 0 to 255"));
            FUZZ_ASSERT(view.states == Connected);
        }

        // What the user sees.
        FUZZ_ASSERT(isStatusText(view.status));
        if (timerInterval(console, 2))
            FUZZ_ASSERT(view.states == SettingUp);
        if (timerInterval(console, 3))
            FUZZ_ASSERT(view.states == Downloading);
        if (timerInterval(console, 4))
            FUZZ_ASSERT(view.states == Uploading);
        if (view.status != statusBefore) {
            if (view.status == QLatin1String("Connected ") ||
                view.status == QLatin1String("Parameters downloaded") ||
                view.status == QLatin1String("Parameters sent")) {
                FUZZ_ASSERT(view.states == Connected);
            }
            if (view.status == QLatin1String("Reset sent to remote 0") ||
                view.status == QLatin1String("Port 1 lost, check the cable")) {
                FUZZ_ASSERT(view.states == StartUp);
                FUZZ_ASSERT(!timerInterval(console, 1) && !timerInterval(console, 2) &&
                            !timerInterval(console, 3) && !timerInterval(console, 4));
            }
        }
        FUZZ_ASSERT(variables.TransferStep >= 0 && variables.TransferStep <= 5);

        // How exchanges ended: each at most once in a step, each end one its exchange can have,
        // and the status line saying what one of them says.
        QSet<int> ended;
        QStringList texts;
        for (const ExchangeResult &result : std::as_const(announced)) {
            FUZZ_ASSERT(!ended.contains(int(result.exchange)));
            ended.insert(int(result.exchange));
            using Exchange = ExchangeResult::Exchange;
            using Ending = ExchangeResult::Ending;
            if (result.ending == Ending::Done)
                FUZZ_ASSERT(result.exchange != Exchange::Speed &&
                            result.exchange != Exchange::Connection);
            if (result.ending == Ending::GaveUp)
                FUZZ_ASSERT(result.exchange == Exchange::SetUp && result.count == 50);
            if (result.ending == Ending::Incomplete)
                FUZZ_ASSERT(result.exchange == Exchange::Download ||
                            result.exchange == Exchange::Reset);
            if (result.ending == Ending::Stalled) {
                FUZZ_ASSERT(result.exchange == Exchange::Download ||
                            result.exchange == Exchange::Upload);
                FUZZ_ASSERT(sent.isEmpty()); // the late byte stayed back
                FUZZ_ASSERT(view.states == Connected);
            }
            if (result.ending == Ending::LineNoise) {
                FUZZ_ASSERT(result.exchange == Exchange::Download && result.count == 0);
                for (const std::optional<quint8> &setting : result.settings)
                    FUZZ_ASSERT(!setting);
                for (int position = 0; position < SettingCount; ++position)
                    FUZZ_ASSERT(position == FlagPosition || view.fields[position].isEmpty());
                FUZZ_ASSERT(!view.flagKnown);
                FUZZ_ASSERT(view.states == Connected);
            }
            if (result.exchange == Exchange::Download)
                FUZZ_ASSERT(result.count >= 0 && result.count <= 6);
            if (const QString text = statusText(result); !text.isEmpty())
                texts << text;
        }
        if (!texts.isEmpty())
            FUZZ_ASSERT(texts.contains(view.status));
    }
    return 0;
}
