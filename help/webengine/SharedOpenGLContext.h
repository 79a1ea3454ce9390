#pragma once

// Makes sure the process has the shared OpenGL context that the web engine draws through. Call
// it before the help module (and with it the engine's library) is loaded.
void provideSharedOpenGLContext();
