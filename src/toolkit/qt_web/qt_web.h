#pragma once
// The web view's engine on the screen: Qt WebEngine behind cloud::WebEngine, and the widget that
// shows a CWkeWebkitUI's page in its window. With src/toolkit/qt/ the only code that includes Qt.
//
// install_web_engine() makes the engine the program's (cloud::set_web_engine) and registers the
// widget for "WkeWebkitUI" controls with the Qt backend. A program that links this library (an
// object library) has it called during static initialisation; calling it again does no harm. It
// starts nothing: Chromium and its processes start when the first web view's dialog calls
// init_web_engine. Pages load in a
// private (off-the-record) profile that writes nothing to disk; the engine's sandbox is turned
// off only when the program runs as root, where Chromium cannot start with it.
//
// A page can call exactly one thing in the program: the global script function jsToNative(first,
// second), bound through Qt WebChannel; it answers with a promise of the program's answer
// (undefined when there is none).
//
// Threads: user-interface thread (or static initialisation). This header is free of Qt types.

namespace toolkit::qt_web {

void install_web_engine();

} // namespace toolkit::qt_web
