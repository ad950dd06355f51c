#pragma once
// The Qt 6 Widgets backend: shows the toolkit's windows on the screen.
//
// Each window becomes a top-level widget and each control a native widget of its kind, placed
// where the toolkit's layout puts it; the widgets' accessible names are the control names. User
// input turns into the toolkit's activations and notifications; the toolkit's posted work and
// timers run inside Qt's event loop. File dialogs, the folder picker, dropped files and the
// clipboard are Qt's.
//
// This header is free of Qt types: the rest of the program does not include Qt. Make one screen
// on the user-interface thread before any window; it installs itself as the toolkit's backend and
// removes itself when destroyed.

#include <memory>

namespace toolkit {
class backend;
}

namespace toolkit::qt {

class screen {
public:
    // Makes the Qt application object (argc and argv as given to main must outlive the screen).
    screen(int& argc, char** argv);
    ~screen();
    screen(const screen&) = delete;
    screen& operator=(const screen&) = delete;

    backend& get();

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

} // namespace toolkit::qt
