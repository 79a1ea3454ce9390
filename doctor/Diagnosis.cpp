/*
 * Runs the checks for one COM number and returns their findings in the order they are to be read.
 * The number is resolved to a device path, and the port finding comes first. Without a device
 * file, only adapters that got no port are looked at; otherwise the adapter, access and holder
 * findings follow, then the optional ones that apply. The folders, identity, port list and
 * environment come in through DoctorSystem, so the second diagnosePort() can also be given values
 * other than this machine's.
 */
#include "Diagnosis.h"

#include <QFileInfo>

#include "AdapterChecks.h"
#include "DeviceAccess.h"
#include "HoldersFinding.h"
#include "TtyFacts.h"

using Verdict = Finding::Verdict;

DoctorSystem DoctorSystem::thisMachine()
{
    return {SystemRoots::thisMachine(), ProcessIdentity::ofThisProcess(), systemSerialPorts(),
            processEnvironment};
}

QList<Finding> diagnosePort(qint16 portNumber)
{
    return diagnosePort(portNumber, DoctorSystem::thisMachine());
}

namespace {

Finding portFinding(qint16 portNumber, const ComDevice &device, const DeviceNode &node,
                    const DoctorSystem &system)
{
    if (!node.exists)
        return {Finding::Check::Port, Verdict::Problem,
                QStringLiteral("COM%1 is %2, and there is no such device.")
                    .arg(portNumber)
                    .arg(device.path),
                QStringLiteral("Plug in the cable or its USB adapter, or choose the COM number it "
                               "has: ombrel-cli ports lists them.")};
    QString seen = QStringLiteral("COM%1 is %2").arg(portNumber).arg(device.path);
    // The paths are compared as text, so a device reached by another name for the same port gets
    // no description.
    for (const SerialPortEntry &listed : system.ports) {
        if (listed.path == device.path && !listed.description.isEmpty())
            seen += QStringLiteral(" (%1)").arg(listed.description);
    }
    const QString byId = serialByIdName(device.path, system.roots.serialById);
    if (!byId.isEmpty())
        seen += QStringLiteral(", known as %1/%2").arg(system.roots.serialById, byId);
    return {Finding::Check::Port, Verdict::Ok, seen + u'.', QString()};
}

} // namespace

QList<Finding> diagnosePort(qint16 portNumber, const DoctorSystem &system)
{
    const ComDevice device = comDeviceOf(portNumber, system.ports, system.environment);
    const DeviceNode node = DeviceNode::of(device.path);
    QList<Finding> findings{portFinding(portNumber, device, node, system)};
    // The remaining checks need a device file, accessFinding() above all, so this branch must
    // return.
    if (!node.exists) {
        // The adapter may be there all the same, taken from its driver (brltty does that).
        for (const TtyFacts &adapter : adaptersWithoutPort(system.roots.sysfs)) {
            findings << adapterWithoutPortFinding(adapter);
            // Each adapter's brltty finding directly follows its own missing-port finding, so the
            // cause stands beside the symptom.
            if (const std::optional<Finding> brltty = brlttyFinding(adapter, system.roots))
                findings << *brltty;
        }
        return findings;
    }

    // sysfs knows a tty by its kernel name, so links are resolved first: a /dev/serial/by-id name
    // that leads to /dev/ttyUSB0 gives ttyUSB0.
    const QString ttyName = QFileInfo(QFileInfo(device.path).canonicalFilePath()).fileName();
    const TtyFacts facts = readTtyFacts(system.roots.sysfs, ttyName);
    findings << adapterFinding(device.path, facts);
    findings << accessFinding(node, system.identity, system.roots);
    findings << holdersFinding(
        device.path, findDeviceHolders(device.path, system.roots.proc, system.identity.pid));
    // These checks return nothing when they do not apply, and the order in the braces is the order
    // in the result.
    for (const std::optional<Finding> &finding :
         {modemManagerFinding(facts, system.roots), brlttyFinding(facts, system.roots),
          latencyFinding(facts),
          onBoardPortFinding(portNumber, system.ports, system.environment)}) {
        if (finding)
            findings << *finding;
    }
    return findings;
}
