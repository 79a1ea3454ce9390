/*
 * Builds the list of COM ports from two sources: the present devices of the Ports class, then the
 * values under the registry's SERIALCOMM key. Device entries come first because they carry a
 * description; a registry entry is added only when no device has its path. Both sources pass names
 * through isComName and upper-case them, which lets the merge compare paths as plain text and the
 * sort read a number out of each one.
 */
#include "SystemPorts.h"

#include <QRegularExpression>

#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <vector>

namespace {

// The device manager's "Ports (COM & LPT)" class.
constexpr GUID PortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// A registry string value, or an empty text when there is none.
QString registryText(HKEY key, const wchar_t *name)
{
    DWORD type = 0;
    DWORD size = 0;
    // This first call passes no buffer and only learns the type and the size in bytes; the second
    // one fetches the text.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
        return QString();
    // The size is in bytes, so it is divided, and one zero character is added to end the text even
    // if the stored value has no terminator. "COM3" stored with its terminator is 10 bytes, giving
    // 6 characters of room.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &size) !=
        ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(text.data());
}

QString deviceProperty(HDEVINFO devices, SP_DEVINFO_DATA &device, DWORD property)
{
    DWORD size = 0;
    // Called without a buffer just to get the size, so its result is not looked at: a size still 0
    // means there is nothing to read.
    SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr, nullptr, 0, &size);
    if (size == 0)
        return QString();
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                           reinterpret_cast<BYTE *>(text.data()), size, nullptr))
        return QString();
    return QString::fromWCharArray(text.data());
}

QString instanceId(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    DWORD size = 0;
    SetupDiGetDeviceInstanceIdW(devices, &device, nullptr, 0, &size);
    if (size == 0)
        return QString();
    // Here the size counts characters, not bytes, so it is not divided as in deviceProperty.
    std::vector<wchar_t> text(size + 1, L'\0');
    if (!SetupDiGetDeviceInstanceIdW(devices, &device, text.data(), size, nullptr))
        return QString();
    return QString::fromWCharArray(text.data());
}

// Accepts COM1 or com12 but not COM0, COM03 or LPT1. comNumber relies on this form.
bool isComName(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^COM[1-9][0-9]*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return com.match(name).hasMatch();
}

// "USB-SERIAL CH340 (COM3)" says COM3 once the line has named it: "USB-SERIAL CH340".
QString withoutPortName(QString friendlyName, const QString &port)
{
    // For COM3 the suffix is " (COM3)", 7 characters. A name that ends in anything else is only
    // trimmed.
    const QString suffix = QStringLiteral(" (%1)").arg(port);
    if (friendlyName.endsWith(suffix, Qt::CaseInsensitive))
        friendlyName.chop(suffix.size());
    return friendlyName.trimmed();
}

// Ports on the board or on a card enumerate under ACPI, PCI or the root; adapters under their
// bus (USB, FTDIBUS, BTHENUM ...).
bool isAdapterInstance(const QString &id)
{
    for (const QLatin1StringView onBoard :
         {QLatin1StringView("ACPI\\"), QLatin1StringView("PCI\\"), QLatin1StringView("ROOT\\"),
          QLatin1StringView("*PNP")}) {
        if (id.startsWith(onBoard, Qt::CaseInsensitive))
            return false;
    }
    // An id that could not be read comes in empty and does not count as an adapter.
    return !id.isEmpty();
}

// The ports the device manager shows, with their friendly names.
QList<SerialPortEntry> devicePorts()
{
    QList<SerialPortEntry> ports;
    // DIGCF_PRESENT leaves out devices that were installed once but are not there now.
    const HDEVINFO devices = SetupDiGetClassDevsW(&PortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return ports;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        // SetupDiEnumDeviceInfo fails unless the structure's size is filled in first, and a
        // failure here ends the loop.
        device.cbSize = sizeof device;
        if (!SetupDiEnumDeviceInfo(devices, index, &device))
            break;
        const HKEY key =
            SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure with INVALID_HANDLE_VALUE, not with a null key as the plain
        // registry functions might suggest.
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const QString name = registryText(key, L"PortName");
        RegCloseKey(key);
        if (!isComName(name)) // printer ports share the class
            continue;
        SerialPortEntry entry;
        entry.path = name.toUpper();
        QString friendly = deviceProperty(devices, device, SPDRP_FRIENDLYNAME);
        // Without a friendly name the driver's general description stands in; it has no port
        // suffix to cut as a rule, and withoutPortName then leaves it whole.
        if (friendly.isEmpty())
            friendly = deviceProperty(devices, device, SPDRP_DEVICEDESC);
        entry.description = withoutPortName(friendly, entry.path);
        entry.adapter = isAdapterInstance(instanceId(devices, device));
        ports.append(entry);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return ports;
}

// The ports the serial drivers have made, by their kernel device name: \Device\Serial0 is COM1
// on the board, \Device\VCP0 or \Device\USBSER000 an adapter's.
QList<SerialPortEntry> registeredPorts()
{
    QList<SerialPortEntry> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t device[256];
        // This size counts characters while portSize below counts bytes. RegEnumValueW overwrites
        // both with the lengths it found, so they are set anew in each round.
        DWORD deviceSize = sizeof device / sizeof device[0];
        wchar_t port[64];
        DWORD portSize = sizeof port;
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, device, &deviceSize, nullptr, &type,
                                          reinterpret_cast<BYTE *>(port), &portSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // Only the end of the list stops the loop; a value that cannot be read or is no string is
        // skipped and the next index tried.
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // The returned size normally includes the terminator: "COM3" comes back as 10 bytes, 5
        // characters, and cutting at the first null leaves 4.
        const QString name =
            QString::fromWCharArray(port, static_cast<qsizetype>(portSize / sizeof(wchar_t)))
                .section(QChar(u'\0'), 0, 0);
        if (!isComName(name))
            continue;
        SerialPortEntry entry;
        entry.path = name.toUpper();
        entry.adapter = !QString::fromWCharArray(device, static_cast<qsizetype>(deviceSize))
                             .startsWith(QStringLiteral("\\Device\\Serial"), Qt::CaseInsensitive);
        ports.append(entry);
    }
    RegCloseKey(key);
    return ports;
}

// Skips the three letters of "COM". Sorting by number puts COM10 after COM9, where text order
// would put it before COM2.
int comNumber(const SerialPortEntry &port)
{
    return port.path.mid(3).toInt();
}

} // namespace

QList<SerialPortEntry> portsListedBySystem()
{
    // The device manager knows the friendly names; the registry also has ports that no device
    // manager entry shows (some drivers, Wine's mapped ports).
    QList<SerialPortEntry> ports = devicePorts();
    for (const SerialPortEntry &registered : registeredPorts()) {
        const bool known = std::any_of(ports.cbegin(), ports.cend(), [&](const SerialPortEntry &p) {
            return p.path == registered.path;
        });
        if (!known)
            ports.append(registered);
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry &a, const SerialPortEntry &b) {
        return comNumber(a) < comNumber(b);
    });
    return ports;
}
