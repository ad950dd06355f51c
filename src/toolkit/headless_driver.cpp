#include "toolkit/headless_driver.h"

#include <exception>

#include "foundation/log.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/edit.h"
#include "toolkit/label.h"
#include "toolkit/list.h"
#include "toolkit/paint_manager.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

namespace toolkit {
namespace {

constexpr std::size_t kMaxPumpRounds = 10000;
constexpr auto kStuckTimeout = std::chrono::seconds(5);

bool usable(const CControlUI* control) {
    return control && control->GetManager() && control->IsReallyVisible() && control->IsEnabled();
}

std::uint32_t big_endian32(std::string_view b, std::size_t at) {
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::uint32_t little_endian16(std::string_view b, std::size_t at) {
    auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return byte(0) | byte(1) << 8;
}

// The user scrolls a row into view before clicking in it.
void scroll_into_view(CControlUI* control) {
    for (auto* c = control->GetParent(); c; c = c->GetParent())
        if (auto* list = dynamic_cast<CListUI*>(c))
            list->EnsureVisible(control);
}

} // namespace

headless_driver::headless_driver() {
    auto& loop = ui_loop::instance();
    loop.reset();
    loop.bind_current_thread();
    loop.use_manual_clock(true);
    loop.set_backend(this);
}

headless_driver::~headless_driver() {
    auto& loop = ui_loop::instance();
    loop.set_backend(nullptr);
    loop.reset();
}

void headless_driver::answer(std::string skin_file, answer_type how) {
    answers_[std::move(skin_file)] = std::move(how);
}

void headless_driver::answer_click(std::string skin_file, std::string control_name) {
    answer(std::move(skin_file), [this, control_name](WindowImplBase& dialog) {
        if (!click(dialog, control_name))
            log_error("[headless_driver::answer_click]cannot click %s", control_name.c_str());
    });
}

WindowImplBase* headless_driver::find_window(std::string_view skin_file) const {
    auto windows = WindowImplBase::AllWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->GetSkinFile() == skin_file)
            return *it;
    return nullptr;
}

CControlUI* headless_driver::find(std::string_view name) const {
    auto windows = WindowImplBase::AllWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->IsVisible())
            if (auto* control = find(**it, name))
                return control;
    return nullptr;
}

CControlUI* headless_driver::find(WindowImplBase& window, std::string_view name) {
    return window.GetPaintManager().FindControl(name);
}

bool headless_driver::click(std::string_view name) {
    return click(find(name));
}

bool headless_driver::click(WindowImplBase& window, std::string_view name) {
    return click(find(window, name));
}

bool headless_driver::click(CControlUI* control) {
    if (!usable(control))
        return false;
    control->GetManager()->UpdateLayout();
    scroll_into_view(control);
    bool done = control->Activate();
    pump();
    return done;
}

bool headless_driver::select_item(std::string_view name, int index) {
    return select_item(find(name), index);
}

bool headless_driver::select_item(CControlUI* control, int index) {
    auto* combo = dynamic_cast<CComboUI*>(control);
    if (!usable(combo) || index < 0 || index >= combo->GetCount())
        return false;
    scroll_into_view(combo);
    combo->DropDown();
    pump();
    bool done = combo->SelectItem(index);
    pump();
    return done;
}

bool headless_driver::type(std::string_view name, std::string_view gbk_text) {
    return type(find(name), gbk_text);
}

bool headless_driver::type(CControlUI* control, std::string_view gbk_text) {
    auto* edit = dynamic_cast<CEditUI*>(control);
    if (!usable(edit) || edit->IsReadOnly())
        return false;
    scroll_into_view(edit);
    edit->SetCaretToEnd();
    edit->Type(gbk_text);
    pump();
    return true;
}

bool headless_driver::click_link(std::string_view name, int index) {
    auto* text = dynamic_cast<CTextUI*>(find(name));
    if (!usable(text))
        return false;
    bool done = text->ClickLink(index);
    pump();
    return done;
}

bool headless_driver::drop_files(WindowImplBase& window, std::vector<std::filesystem::path> files) {
    if (!window.IsWindow() || !window.IsVisible())
        return false;
    window_message msg;
    msg.id = WM_DROPFILES;
    msg.files = std::move(files);
    window.SendMessage(std::move(msg));
    pump();
    return true;
}

void headless_driver::move_pointer(WindowImplBase& window, point pt) {
    window_message msg;
    msg.id = WM_MOUSEMOVE;
    msg.mouse = pt;
    window.SendMessage(std::move(msg));
    pump();
}

bool headless_driver::hover(WindowImplBase& window, std::string_view name) {
    auto* control = find(window, name);
    if (!control || !control->IsReallyVisible())
        return false;
    window.GetPaintManager().UpdateLayout();
    const rect& r = control->GetPos();
    move_pointer(window, {r.left + r.width() / 2, r.top + r.height() / 2});
    return true;
}

void headless_driver::leave(WindowImplBase& window) {
    window.GetPaintManager().MovePointer(std::nullopt);
    pump();
}

std::size_t headless_driver::pump() {
    auto& loop = ui_loop::instance();
    std::size_t total = 0;
    for (std::size_t round = 0; round < kMaxPumpRounds; ++round) {
        auto ran = loop.run_pending();
        total += ran;
        if (ran == 0)
            break;
    }
    return total;
}

bool headless_driver::pump_until(const std::function<bool()>& condition,
                                 std::chrono::milliseconds timeout) {
    auto& loop = ui_loop::instance();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        pump();
        if (condition())
            return true;
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        loop.wait_for_work(loop.now() +
                           std::chrono::duration_cast<std::chrono::milliseconds>(left));
    }
}

void headless_driver::advance(std::chrono::milliseconds span) {
    pump();
    ui_loop::instance().advance(span);
    pump();
}

void headless_driver::queue_open_files(std::vector<std::filesystem::path> files) {
    open_answers_.push_back(std::move(files));
}

void headless_driver::queue_picked_folder(std::optional<std::filesystem::path> folder) {
    folder_answers_.push_back(std::move(folder));
}

void headless_driver::run_loop(ui_loop& loop, const std::function<bool()>& done,
                               WindowImplBase* modal) {
    if (modal) {
        run_modal(loop, done, *modal);
        return;
    }
    while (!done() && !loop.quitting()) {
        if (pump() == 0 && !done() && !loop.quitting())
            if (!loop.wait_for_work(loop.now() + kStuckTimeout))
                return; // nothing will ever happen: the test gets control back
    }
}

void headless_driver::run_modal(ui_loop& loop, const std::function<bool()>& done,
                                WindowImplBase& modal) {
    auto skin = modal.GetSkinFile();
    shown_.push_back(skin);
    pump(); // "windowinit" and whatever the dialog posted while it was made
    if (done() || loop.quitting())
        return;
    auto it = answers_.find(skin);
    if (it == answers_.end()) {
        unanswered_.push_back(skin);
        modal.Close(0);
        pump();
        return;
    }
    try {
        auto how = it->second; // the answer may register other answers
        how(modal);
    } catch (const std::exception& e) {
        log_error("[headless_driver::run_modal]%s", e.what());
    }
    auto deadline = std::chrono::steady_clock::now() + kStuckTimeout;
    while (!done() && !loop.quitting()) {
        if (pump() > 0)
            continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            stuck_.push_back(skin);
            modal.Close(0);
            pump();
            return;
        }
        loop.wait_for_work(loop.now() + std::chrono::milliseconds(50));
    }
}

std::optional<size> headless_driver::decode_image(std::string_view bytes) {
    if (bytes.size() >= 24 && bytes.starts_with("\x89PNG\r\n\x1a\n"))
        return size{static_cast<int>(big_endian32(bytes, 16)),
                    static_cast<int>(big_endian32(bytes, 20))};
    if (bytes.size() >= 10 && (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")))
        return size{static_cast<int>(little_endian16(bytes, 6)),
                    static_cast<int>(little_endian16(bytes, 8))};
    if (bytes.size() >= 3 && bytes.starts_with("\xFF\xD8\xFF"))
        return size{};
    if (bytes.size() >= 2 && bytes.starts_with("BM"))
        return size{};
    return std::nullopt;
}

std::vector<std::filesystem::path>
headless_driver::open_files(WindowImplBase*, const std::vector<file_filter>& utf8_filters) {
    file_dialogs_.push_back(utf8_filters);
    if (open_answers_.empty())
        return {};
    auto files = std::move(open_answers_.front());
    open_answers_.pop_front();
    return files;
}

std::optional<std::filesystem::path> headless_driver::pick_folder(WindowImplBase*,
                                                                  const std::string&) {
    if (folder_answers_.empty())
        return std::nullopt;
    auto folder = std::move(folder_answers_.front());
    folder_answers_.pop_front();
    return folder;
}

void headless_driver::set_clipboard_text(WindowImplBase*, const std::string& utf8_text) {
    clipboard_ = utf8_text;
}

} // namespace toolkit
