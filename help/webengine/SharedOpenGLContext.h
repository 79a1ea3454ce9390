#pragma once

// Makes sure the process has the shared OpenGL context that the web engine draws through. Call
// it before the application object exists, or, where the engine's library comes in later,
// before the engine starts.
void provideSharedOpenGLContext();
