#pragma once

// A remote control for end-to-end tests, built only with OMBREL_TEST_HOOKS. When the
// environment variable OMBREL_TEST_HOOK names a local socket, the program listens on it (for
// the current user only) and answers one line per command line:
//
//   click Window.Control       press a button (queued; answers at once)
//   menu Window.Action         trigger a menu item (queued)
//   close Window               close a window as its close button does (queued)
//   text Window.Control        the text of a line edit, combo box, label or button, or a
//                              window's title
//   settext Window.Control T   put text T into a line edit (as if typed)
//   enabled|visible|checked Window.Control    1 or 0
//   editable Window.Control    1 or 0: enabled, and for a line edit not read-only
//   tooltip Window.Control     a control's tooltip
//   level Window.Control       the level an LED meter shows
//   modal                      the text of the open modal message box, or nothing
//   accept                     press OK in the open modal message box
//   windows                    the object names of the visible top-level windows
//   splash                     dismiss the splash window
//   quit                       close every window
//
// Window is a top-level window's object name (Form1, Form3, frmSplash, Form2, frmBrowser).
// Unknown names answer "error: ...". Also:
//
//   items Window.Control       the entries of a combo box's list, separated by tabs
//
// Where the help window is a program of its own, that program listens too, on the same name with
// "-help" after it, and the program passes it what is about the help window: commands on
// frmBrowser and its controls, "windows" (whose answer then names the help window's too) and
// "quit" (which closes it as well). While no help program answers, frmBrowser is not there.
//
// When the environment variable OMBREL_TEST_PORT_LIST names a file, the serial ports the system
// lists are read from it instead, afresh at every look: one adapter a line, its device path, a
// tab and its /dev/serial/by-id name (empty for none). A test plugs adapters in and out, under
// names of its choice, by rewriting the file.
enum class TestHookRole
{
    Program,    // ombrel
    HelpWindow, // ombrel-help, the help window's own program
};
void startTestHook(TestHookRole role = TestHookRole::Program);
