/*
 * Diagnoses a COM port on Windows and returns the results as a list of findings. A trial open
 * gives an error code, and that one code decides whether the port exists, whether it is in use and
 * whether something else went wrong. The Port finding goes into the list first, because the later
 * steps ask portMissing() about the list built so far. Driver trouble comes from a separate walk
 * through the present devices, which does not depend on the port number. The remaining findings,
 * on high numbers and on-board ports, are added at the end.
 */
#include "Diagnosis.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <algorithm>
#include <vector>

using Verdict = Finding::Verdict;

namespace {

// The device manager's "Ports (COM & LPT)" class.
constexpr GUID PortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// The USB vendors of the usual serial adapter chips: FTDI, WCH (CH340), Prolific (PL2303),
// Silicon Labs (CP210x).
const QStringList AdapterVendors = {QStringLiteral("VID_0403"), QStringLiteral("VID_1A86"),
                                    QStringLiteral("VID_067B"), QStringLiteral("VID_10C4")};

// Reads a text property of a device in two calls, one for the size and one for the text, and
// returns an empty list when the property is missing or cannot be read. Callers can therefore use
// join() or value(0) on the result without a check.
QStringList deviceTexts(HDEVINFO devices, SP_DEVINFO_DATA &device, DWORD property)
{
    DWORD size = 0;
    // With no buffer this call is expected to fail; it is made for the size it leaves, in bytes,
    // so its return value is not looked at.
    SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr, nullptr, 0, &size);
    if (size == 0)
        return {};
    // The two extra zeroed characters make sure the loop below finds an end even if the stored
    // text lacks its closing null. A size of 10 bytes gives 5 + 2 = 7 characters.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 2, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                           reinterpret_cast<BYTE *>(text.data()), size, nullptr))
        return {};
    // A single text, or several one after the other, each ending in a null.
    QStringList texts;
    // An empty item ends the list: "A", null, "B", null, null gives A and B. A single text stops
    // at the zeros added to the buffer.
    for (const wchar_t *item = text.data(); *item; item += wcslen(item) + 1)
        texts << QString::fromWCharArray(item);
    return texts;
}

// Gives the middle part of the sentence driverFindings() builds, so each text has to read well
// after "does not work:".
QString problemText(ULONG problem)
{
    switch (problem) {
    case CM_PROB_NOT_CONFIGURED:
        return QStringLiteral("it has no driver set up");
    case CM_PROB_FAILED_INSTALL:
        return QStringLiteral("its driver is not installed");
    case CM_PROB_FAILED_START:
        return QStringLiteral("its driver could not start it (as a PL2303 driver does with a "
                              "chip it calls \"phased out\")");
    case CM_PROB_DISABLED:
        return QStringLiteral("it is disabled");
    case CM_PROB_DRIVER_FAILED_LOAD:
        return QStringLiteral("its driver failed to load");
    case CM_PROB_FAILED_POST_START:
        return QStringLiteral("its driver stopped it after a failure");
    case CM_PROB_UNSIGNED_DRIVER:
        return QStringLiteral("Windows refused its driver, which is not signed");
    // The number itself is printed by driverFindings(), so a problem without a text of its own can
    // still be looked up.
    default:
        return QStringLiteral("Windows reports a problem with it");
    }
}

// Serial ports and serial adapters whose device reports a problem: no driver, failed to start,
// refused, disabled.
QList<Finding> driverFindings()
{
    QList<Finding> findings;
    // Asks for devices of every class, since an adapter without a driver may not be in the ports
    // class, but only for those present now, so that adapters unplugged earlier are not reported.
    const HDEVINFO devices =
        SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return findings;
    // The walk ends when SetupDiEnumDeviceInfo fails, which is how it tells that no device is
    // left.
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        // SetupAPI checks this size and refuses the structure when it is not set.
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(devices, index, &device))
            break;
        // A device can have several hardware ids, the most specific first. Joined by spaces, they
        // let the prefix test look at the first id and the vendor test look through the whole
        // list.
        const QString ids = deviceTexts(devices, device, SPDRP_HARDWAREID).join(u' ');
        const bool adapter =
            ids.startsWith(QStringLiteral("USB\\"), Qt::CaseInsensitive) &&
            std::any_of(AdapterVendors.cbegin(), AdapterVendors.cend(), [&](const QString &vendor) {
                return ids.contains(vendor, Qt::CaseInsensitive);
            });
        // Either test is enough: the vendor id finds an adapter that has no driver and so no ports
        // class, and the class finds on-board ports and ports whose ids do not start with USB.
        if (!adapter && !IsEqualGUID(device.ClassGuid, PortsClass))
            continue;
        ULONG status = 0;
        ULONG problem = 0;
        // A device whose status cannot be read is passed over like one that works. The problem
        // number has a meaning only while DN_HAS_PROBLEM is set.
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) != CR_SUCCESS ||
            !(status & DN_HAS_PROBLEM))
            continue;
        // The friendly name usually includes the COM number, but a device whose driver was not
        // installed may have none, so the plain description stands in.
        QString name = deviceTexts(devices, device, SPDRP_FRIENDLYNAME).value(0);
        if (name.isEmpty())
            name = deviceTexts(devices, device, SPDRP_DEVICEDESC).value(0);
        // The name and the text are filled in by one call, the number by the next. A disabled
        // device gives "it is disabled (code 22)" and gets advice of its own, as a new driver
        // would not enable it.
        findings << Finding{
            Finding::Check::Driver, Verdict::Problem,
            QStringLiteral("\"%1\" does not work: %2 (code %3).")
                .arg(name, problemText(problem))
                .arg(problem),
            problem == CM_PROB_DISABLED
                ? QStringLiteral("Enable it: in Device Manager, right-click it, Enable device.")
                : QStringLiteral("Install the driver from the maker of the adapter's chip (FTDI, "
                                 "WCH for CH340, Prolific for PL2303, Silicon Labs for CP210x) "
                                 "and plug the adapter in again; a PL2303 its driver refuses "
                                 "needs another adapter.")};
    }
    // The device list belongs to this function; the loop leaves only by break or by its end, so
    // this line is reached on each path after the list was opened.
    SetupDiDestroyDeviceInfoList(devices);
    return findings;
}

// Gives a full sentence even for an empty list, because both Port findings append it to their own
// text.
QString knownPorts(const QList<SerialPortEntry> &ports)
{
    if (ports.isEmpty())
        return QStringLiteral("Windows knows no COM port.");
    QStringList names;
    for (const SerialPortEntry &port : ports)
        names << (port.description.isEmpty()
                      ? port.path
                      : QStringLiteral("%1 (%2)").arg(port.path, port.description));
    return QStringLiteral("The COM ports Windows knows: %1.").arg(names.join(QStringLiteral(", ")));
}

} // namespace

// Roots and identity keep their defaults, as nothing in the Windows search reads them.
// portOpenHere stays false; a caller that holds the port sets it afterwards, as
// portProblemsTooltip() does.
DoctorSystem DoctorSystem::thisMachine()
{
    DoctorSystem system;
    system.ports = systemSerialPorts();
    system.environment = processEnvironment;
    return system;
}

QList<Finding> diagnosePort(qint16 portNumber)
{
    return diagnosePort(portNumber, DoctorSystem::thisMachine());
}

QList<Finding> diagnosePort(qint16 portNumber, const DoctorSystem &system)
{
    const QString name = QStringLiteral("COM%1").arg(portNumber);
    QString description;
    // The description stays empty when the system does not list the port; the trial open, not this
    // list, decides whether the port is there.
    for (const SerialPortEntry &port : system.ports) {
        if (port.path.compare(name, Qt::CaseInsensitive) == 0)
            description = port.description;
    }

    // Opened and closed at once, nothing sent: whether the port is there and free. One this
    // program has open is there, and whether another has it too cannot be told.
    DWORD error = ERROR_SUCCESS;
    if (!system.portOpenHere) {
        const std::wstring path = (QStringLiteral("\\\\.\\") + name).toStdWString();
        // Share mode 0 is required for serial ports, and OPEN_EXISTING keeps the call from
        // creating anything. The open fails while another program has the port.
        const HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The error is read straight after the open, before another Windows call can replace it.
        error = port == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (port != INVALID_HANDLE_VALUE)
            CloseHandle(port);
    }

    QList<Finding> findings;
    // Only these two errors mean that there is no such port. Any other error came from a port that
    // exists, so the Port finding below is Ok and the trouble is reported under InUse.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        findings << Finding{
            Finding::Check::Port, Verdict::Problem,
            QStringLiteral("Windows has no %1. %2").arg(name, knownPorts(system.ports)),
            QStringLiteral("Plug in the cable or its USB adapter; Device Manager, "
                           "Ports (COM & LPT), shows the number Windows gives "
                           "it.")};
    } else {
        findings << Finding{Finding::Check::Port, Verdict::Ok,
                            (description.isEmpty()
                                 ? QStringLiteral("%1 is there.").arg(name)
                                 : QStringLiteral("%1 is %2.").arg(name, description)) +
                                u' ' + knownPorts(system.ports),
                            QString()};
    }
    // Not limited to the port asked about: an adapter whose driver failed may have no COM number
    // at all, and this may be the reason the port is missing.
    findings << driverFindings();
    // A missing port matches none of the branches that follow, so it gets no InUse finding. With
    // portOpenHere the error is still ERROR_SUCCESS, and nothing is said about other programs.
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        findings << Finding{Finding::Check::InUse, Verdict::Problem,
                            QStringLiteral("Another program has %1 open.").arg(name),
                            QStringLiteral("Close that program (a serial monitor, another "
                                           "ombrel) and try again.")};
    } else if (error == ERROR_SUCCESS) {
        if (!system.portOpenHere)
            findings << Finding{Finding::Check::InUse, Verdict::Ok,
                                QStringLiteral("No other program has %1 open.").arg(name),
                                QString()};
    } else if (!portMissing(findings)) {
        findings << Finding{
            Finding::Check::InUse, Verdict::Problem,
            QStringLiteral("%1 could not be opened (Windows error %2).").arg(name).arg(error),
            QStringLiteral("Plug the adapter in again; Device Manager tells "
                           "whether its driver works.")};
    }
    // COM9 gets no note, COM10 does. The verdict is Note, so this alone does not make hasProblem()
    // true.
    if (portNumber > 9 && !portMissing(findings))
        findings << Finding{Finding::Check::ComNumber, Verdict::Note,
                            QStringLiteral("%1 is above COM9: it opens only by the name \\\\.\\%1, "
                                           "which ombrel uses, but some older programs cannot.")
                                .arg(name),
                            QStringLiteral("Nothing to do for ombrel. To give the adapter a lower "
                                           "number: Device Manager, its Properties, Port "
                                           "Settings, Advanced, COM Port Number.")};
    if (const std::optional<Finding> onBoard =
            onBoardPortFinding(portNumber, system.ports, system.environment))
        findings << *onBoard;
    return findings;
}
