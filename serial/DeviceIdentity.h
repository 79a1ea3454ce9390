#pragma once

#include <QString>
#include <QtGlobal>

// Which device a path leads to, whatever name reaches it (a link, a by-id name, the node
// itself). A pseudo-terminal that goes away gives its number to the next one made, so for those
// the time its node was made counts too (to the kernel's clock tick, a few milliseconds): a link
// pointed again at a new pseudo-terminal leads to another device even when it has the old one's
// number. Changing a pseudo-terminal's owner or mode changes that time too.
struct DeviceIdentity
{
    quint64 number = 0;  // the device number; 0 when the path leads to no device
    qint64 madeAtNs = 0; // for a pseudo-terminal, when its node was made; 0 for other devices

    bool isDevice() const { return number != 0; }
    friend bool operator==(const DeviceIdentity &, const DeviceIdentity &) = default;
};

// The device the path leads to now, following links. Nothing (number 0) when the path is not
// there or is no device.
DeviceIdentity deviceIdentity(const QString &path);
