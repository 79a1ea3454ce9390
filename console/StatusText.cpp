/*
 * Turns the way an exchange ended into the sentence for the status line. The ending is looked at
 * first, then the exchange where the wording depends on it; a cut-short exchange gets a prefix
 * saying what stopped and a tail saying why. A null string means there is nothing to say:
 * UnitConsole::announce tests for it and leaves the line as it was.
 */
#include "StatusText.h"

#include "common/NumberText.h"
#include "ExchangeResult.h"

using Exchange = ExchangeResult::Exchange;
using Ending = ExchangeResult::Ending;

namespace {

QString port(qint16 portNumber)
{
    // Lower case because it goes inside a sentence; texts that begin with the port spell out
    // "Port" themselves.
    return QStringLiteral("port ") + DecimalText(portNumber);
}

QString cannotWrite(qint16 portNumber)
{
    return QStringLiteral("could not write to ") + port(portNumber);
}

// What was cut short, and how far it got, before the reason.
QString cutShortPrefix(const ExchangeResult &result)
{
    switch (result.exchange) {
    case Exchange::Upload:
        // The count leaves out the 'W' request, which settingsSent subtracts: three bytes written
        // since the upload began are two settings.
        return QStringLiteral("Upload incomplete, %1 of %2 sent: ")
            .arg(result.count)
            .arg(UnitProtocol::ParameterCount);
    case Exchange::Download:
        return QStringLiteral("Download incomplete, %1 of %2 received: ")
            .arg(result.count)
            .arg(UnitProtocol::ParameterCount);
    case Exchange::SetUp:
        return QStringLiteral("Set-up stopped: ");
    case Exchange::Connection:
        return QStringLiteral("Disconnected: ");
    case Exchange::Speed:
        return QStringLiteral("Speed display stopped: ");
    case Exchange::Reset:
        return QStringLiteral("Reset not sent: ");
    }
    // With no default label above, a compiler can warn about an enumerator that has no case; this
    // return serves values outside the enumeration.
    return QString();
}

} // namespace

QString statusText(const ExchangeResult &result)
{
    switch (result.ending) {
    case Ending::Done:
        switch (result.exchange) {
        case Exchange::SetUp:
            return QStringLiteral("Connected ");
        case Exchange::Download:
            return QStringLiteral("Parameters downloaded");
        case Exchange::Upload:
            return QStringLiteral("Parameters sent");
        case Exchange::Reset:
            return QStringLiteral("Reset sent to remote ") + DecimalText(result.cleared);
        case Exchange::Speed:
        case Exchange::Connection:
            return QString();
        }
        return QString();
    case Ending::GaveUp:
        return QStringLiteral("Error connecting did you cycle power?");
    case Ending::Incomplete:
        // Two exchanges share this ending. A reset lacks its second byte, so the port is named; a
        // download ran all its ticks but some settings never arrived, so the count is given.
        if (result.exchange == Exchange::Reset)
            return QStringLiteral("Reset incomplete: ") + cannotWrite(result.portNumber);
        return QStringLiteral("Download incomplete, %1 of %2 received")
            .arg(result.count)
            .arg(UnitProtocol::ParameterCount);
    case Ending::Stopped:
        return QString();
    case Ending::PortClosed:
        // An upload closed on port 3 after two settings reads "Upload incomplete, 2 of 6 sent:
        // port 3 closed".
        return cutShortPrefix(result) + port(result.portNumber) + QStringLiteral(" closed");
    case Ending::WriteFailed:
        return cutShortPrefix(result) + cannotWrite(result.portNumber);
    case Ending::Stalled:
        if (result.exchange == Exchange::Upload)
            return QStringLiteral("Upload interrupted after %1 of %2: the unit may hold a mix, "
                                  "send again")
                .arg(result.count)
                .arg(UnitProtocol::ParameterCount);
        return QStringLiteral("Download interrupted after %1 of %2: the unit kept its settings, "
                              "read again")
            .arg(result.count)
            .arg(UnitProtocol::ParameterCount);
    case Ending::LineNoise:
        return QStringLiteral("Download refused, noise on the line: read again");
    // The exchange is not mentioned, so the words are the same whether it was running, could not
    // start, or nothing ran.
    case Ending::PortLost:
        return StatusText::portLost(result.portNumber);
    case Ending::PortNotOpen:
        return QStringLiteral("Port ") + DecimalText(result.portNumber) +
               QStringLiteral(" is not open: see Options, Com Ports");
    case Ending::PortNotBack:
        return result.portProblem;
    }
    return QString();
}

namespace StatusText {

QString tryingToConnect()
{
    return QStringLiteral("Trying to connect");
}

QString downloading()
{
    return QStringLiteral("Downloading from remote");
}

QString uploading()
{
    return QStringLiteral("Uploading to remote");
}

QString receivingSpeed(qint32 cleared)
{
    return QStringLiteral("Receiving speed data ") + DecimalText(cleared);
}

QString inputError()
{
    return QStringLiteral("Error, enter 0 to 255");
}

QString reLockUnknown()
{
    return QStringLiteral("Error, set Re Lock after Stop");
}

QString portLost(qint16 portNumber)
{
    return QStringLiteral("Port ") + DecimalText(portNumber) +
           QStringLiteral(" lost, check the cable");
}

// UnitConsole::portClosed returns early when nothing is active, so this text needs a mode other
// than Idle with no exchange or connection to report.
QString portClosed(qint16 portNumber)
{
    return QStringLiteral("Port ") + DecimalText(portNumber) + QStringLiteral(" closed");
}

QString writeFailed(qint16 portNumber)
{
    return QStringLiteral("Could not write to port ") + DecimalText(portNumber);
}

QString speed(qint16 mph)
{
    return DecimalText(mph) + QStringLiteral(" mph");
}

// The speed tick has already floored the value: 61 mph gives 134.2, shown as 134 Hz.
QString frequency(qint64 hertz)
{
    return DecimalText(hertz) + QStringLiteral(" Hz");
}

} // namespace StatusText
