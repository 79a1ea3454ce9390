#pragma once

class QWebEngineProfile;

// How the help window runs the web engine. It shows one local page of text and, on request, the
// support site, so it draws in software, keeps the engine's processes to the few it cannot do
// without, and keeps nothing on disk.

// Sets the engine's switches and Qt Quick's software drawing. Call once, before the engine
// starts (before the first profile, page or view exists), or before the application object.
// Switches the user gives in QTWEBENGINE_CHROMIUM_FLAGS come after the program's own and so take
// precedence.
void prepareHelpEngine();

// Once the engine has started (its first view exists) it has read those variables, and so has
// the X11 platform: this puts the environment back as it was, so that programs started from
// here (a mail program for a mailto: link, say) do not inherit them.
void restoreEnvironmentAfterEngineStart();

// The profile every page of the help window uses: off the record (no cookies, history or cache
// on disk), with an HTTP cache in memory and no spell-checking. Made on first use; it must
// outlive the pages, so releaseHelpProfile() deletes it only after the window is gone. Null when
// the engine's defaults are wanted: the view then keeps the engine's default profile.
QWebEngineProfile *helpProfile();
void releaseHelpProfile();
