// The entry point of the ombrel-help module, text browser edition.

#include <type_traits>

#include "frmBrowser.h"
#include "HelpModuleEntry.h"

extern "C" Q_DECL_EXPORT void ombrelShowHelpBrowser(const QString &helpAddress)
{
    frmBrowser::showWindow(helpAddress);
}

static_assert(std::is_same_v<decltype(&ombrelShowHelpBrowser), HelpModuleEntry::Function>);
