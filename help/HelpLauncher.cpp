#include "HelpLauncher.h"

void showHelpBrowser()
{
}
