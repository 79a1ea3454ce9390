#pragma once

// Shows the help browser window on HelpAddress, loading it first when it is not loaded.
void showHelpBrowser();
