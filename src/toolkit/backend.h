#pragma once
// What a screen (or its stand-in) provides to the toolkit: the event loop, the realisation of
// windows and controls, and the shell's dialogs and clipboard. The Qt backend shows real windows;
// the headless driver answers everything for tests.
//
// Every operation is called on the user-interface thread, except wake(). Texts and paths cross this
// interface in the operating system's encoding (UTF-8, native paths): the toolkit converts.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/geometry.h"

namespace toolkit {

class CControlUI;
class WindowImplBase;
class ui_loop;

// One entry of a file dialog's filter: description ("PDF File(*.pdf)") and pattern ("*.pdf",
// several separated by ";"). GBK texts.
struct file_filter {
    std::string description;
    std::string pattern;
};

class backend {
public:
    virtual ~backend() = default;

    // Work was posted to the loop; any thread.
    virtual void wake() {}

    // Runs the loop until done() holds or the loop quits; modal runs name their window.
    virtual void run_loop(ui_loop& loop, const std::function<bool()>& done,
                          WindowImplBase* modal) = 0;

    // Window life and changes to show.
    virtual void window_created(WindowImplBase&) {}
    virtual void window_shown(WindowImplBase&, bool /*shown*/) {}
    virtual void window_destroyed(WindowImplBase&) {}
    virtual void control_changed(CControlUI&) {}
    virtual void layout_changed(WindowImplBase&) {}

    // Whether the bytes are an image the backend can show; its size when so.
    virtual std::optional<size> decode_image(std::string_view bytes) = 0;

    // Multi-select file-open dialog; empty when cancelled. UTF-8 filters.
    virtual std::vector<std::filesystem::path>
    open_files(WindowImplBase* owner, const std::vector<file_filter>& utf8_filters) = 0;
    // Folder picker; empty when cancelled.
    virtual std::optional<std::filesystem::path> pick_folder(WindowImplBase* owner,
                                                             const std::string& utf8_title) = 0;
    virtual void set_clipboard_text(WindowImplBase* owner, const std::string& utf8_text) = 0;
};

} // namespace toolkit
