#include "DeviceIdentity.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The kernel's numbers for the slave side of pseudo-terminals (/dev/pts/N).
constexpr unsigned FirstPtySlaveMajor = 136;
constexpr unsigned PtySlaveMajors = 8;

bool isPseudoTerminal(dev_t device)
{
    return major(device) >= FirstPtySlaveMajor &&
           major(device) < FirstPtySlaveMajor + PtySlaveMajors;
}

} // namespace

DeviceIdentity deviceIdentity(const QString &path)
{
    struct stat status
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !(S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)))
        return {};
    DeviceIdentity identity;
    identity.number = status.st_rdev;
    // A pseudo-terminal's node is made with it; reading and writing change only its access and
    // modification times.
    if (isPseudoTerminal(status.st_rdev))
        identity.madeAtNs = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return identity;
}
