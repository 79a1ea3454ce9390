#pragma once

// Chromium refuses to start its sandbox for the root user and ends the whole program instead.
// When the program runs as root, this turns the sandbox off before the web engine starts and
// says so once on standard error; for any other user the sandbox stays on.
void turnOffSandboxIfRoot();
