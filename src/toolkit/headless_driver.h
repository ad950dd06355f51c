#pragma once
// The headless driver: the toolkit's loop and windows without a screen, for tests.
//
// While a driver exists it is the toolkit's backend, the constructing thread is the
// user-interface thread and time is manual: timers fire only when the test calls advance().
// A test finds controls by name, clicks, selects, types, drops files and moves the pointer;
// pump() runs what the actions posted. Modal dialogs are answered by their layout file name:
// the answer runs inside the dialog's modal loop (after its "windowinit") and usually clicks a
// button that closes it. A modal dialog without an answer is recorded and closed with 0; one that
// an answer leaves open is given up to five seconds of real time for other threads to close it,
// then is recorded as stuck and closed with 0.
//
// One driver at a time; user-interface thread only (except what other threads post).

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/control.h"

namespace toolkit {

class headless_driver : public backend {
public:
    using answer_type = std::function<void(WindowImplBase& dialog)>;

    headless_driver();
    ~headless_driver() override;
    headless_driver(const headless_driver&) = delete;
    headless_driver& operator=(const headless_driver&) = delete;

    // --- dialogs
    // Every later modal run of this layout file gets the answer.
    void answer(std::string skin_file, answer_type how);
    // The answer clicks the named control of the dialog.
    void answer_click(std::string skin_file, std::string control_name);
    // Layout files of the modal dialogs run so far, in order; those closed for lack of an answer;
    // those an answer left open.
    const std::vector<std::string>& dialogs_shown() const { return shown_; }
    const std::vector<std::string>& unanswered() const { return unanswered_; }
    const std::vector<std::string>& stuck() const { return stuck_; }

    // --- finding
    // The newest live window built from the layout file.
    WindowImplBase* find_window(std::string_view skin_file) const;
    // The named control in the newest visible window that has one.
    CControlUI* find(std::string_view name) const;
    static CControlUI* find(WindowImplBase& window, std::string_view name);

    // --- actions: false when the control is missing, hidden, disabled or of another kind.
    // A control in a list row is scrolled into view first, as a user would; each action runs the
    // work it posted (pump) before it returns.
    bool click(std::string_view name);
    bool click(WindowImplBase& window, std::string_view name);
    bool click(CControlUI* control);
    // Combo: open the list and choose the item.
    bool select_item(std::string_view name, int index);
    bool select_item(CControlUI* control, int index);
    // Edit: put the caret at the end and type the GBK text character by character.
    bool type(std::string_view name, std::string_view gbk_text);
    bool type(CControlUI* control, std::string_view gbk_text);
    bool click_link(std::string_view name, int index);
    // Drops native paths on the window (WM_DROPFILES).
    bool drop_files(WindowImplBase& window, std::vector<std::filesystem::path> files);
    // Moves the pointer to a point of the window (WM_MOUSEMOVE), or over the centre of a control.
    void move_pointer(WindowImplBase& window, point pt);
    bool hover(WindowImplBase& window, std::string_view name);
    // The pointer leaves the window.
    void leave(WindowImplBase& window);

    // --- loop and time
    // Runs posted work until nothing is left (bounded against work that re-posts forever).
    std::size_t pump();
    // Pumps, waiting for work from other threads, until the condition holds; false on timeout.
    bool pump_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Moves manual time forward; due timers fire in time order.
    void advance(std::chrono::milliseconds span);

    // --- shell
    // Answers of the next file-open dialogs (each call queues one; none queued: cancelled).
    void queue_open_files(std::vector<std::filesystem::path> files);
    void queue_picked_folder(std::optional<std::filesystem::path> folder);
    // UTF-8 filters of every file-open dialog asked for.
    const std::vector<std::vector<file_filter>>& file_dialogs() const { return file_dialogs_; }
    const std::string& clipboard() const { return clipboard_; }

    // --- backend
    void run_loop(ui_loop& loop, const std::function<bool()>& done, WindowImplBase* modal) override;
    std::optional<size> decode_image(std::string_view bytes) override;
    std::vector<std::filesystem::path>
    open_files(WindowImplBase* owner, const std::vector<file_filter>& utf8_filters) override;
    std::optional<std::filesystem::path> pick_folder(WindowImplBase* owner,
                                                     const std::string& utf8_title) override;
    void set_clipboard_text(WindowImplBase* owner, const std::string& utf8_text) override;

private:
    void run_modal(ui_loop& loop, const std::function<bool()>& done, WindowImplBase& modal);

    std::map<std::string, answer_type, std::less<>> answers_;
    std::vector<std::string> shown_;
    std::vector<std::string> unanswered_;
    std::vector<std::string> stuck_;
    std::deque<std::vector<std::filesystem::path>> open_answers_;
    std::deque<std::optional<std::filesystem::path>> folder_answers_;
    std::vector<std::vector<file_filter>> file_dialogs_;
    std::string clipboard_;
};

} // namespace toolkit
