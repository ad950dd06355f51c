#pragma once
// The web view's engine on the screen: Qt WebEngine behind cloud::WebEngine, and the widget that
// shows a CWkeWebkitUI's page in its window. With src/toolkit/qt/ the only code that includes Qt.
//
// install_web_engine() makes the engine the program's (cloud::set_web_engine) and registers the
// widget for "WkeWebkitUI" controls with the Qt backend; calling it again does no harm. It starts
// nothing: Chromium and its processes start when the first web view's dialog calls
// init_web_engine. The program does not link this code: it loads "kalpora_web.so" from its folder
// when a login dialog first needs a page (module_entry.cpp calls install_web_engine); tests and
// benchmarks link the objects and call it themselves. Pages load in a private (off-the-record)
// profile that writes nothing to disk; the engine's sandbox is turned off only when the program
// runs as root, where Chromium cannot start with it.
//
// A page can call exactly one thing in the program: the global script function jsToNative(first,
// second), bound through Qt WebChannel; it answers with a promise of the program's answer
// (undefined when there is none).
//
// Threads: user-interface thread. This header is free of Qt types.

namespace toolkit::qt_web {

void install_web_engine();

} // namespace toolkit::qt_web
