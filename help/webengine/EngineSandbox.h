#pragma once

// Chromium refuses to start its sandbox for the root user and ends the whole program instead.
// When the program runs as root, this turns the sandbox off before the web engine starts and
// says so once on standard error; for any other user the sandbox stays on.
void turnOffSandboxIfRoot();

// Whether the help window may open web pages. Without the sandbox (the program runs as root) a
// web page would run with the run of the computer, so the window then shows only the guide. A
// build with the test hooks lets OMBREL_HELP_ONLINE_AS_ROOT lift that, for tests that run as
// root against a local web server.
bool onlinePagesAllowed();
