#include "toolkit/window_impl_base.h"

#include <algorithm>
#include <exception>

#include "foundation/log.h"
#include "toolkit/backend.h"
#include "toolkit/ui_loop.h"

namespace toolkit {

struct WindowImplBase::life {
    WindowImplBase* window = nullptr;
    bool created = false;
    bool destroyed = false;
    bool closing = false;
    int code = 0;
};

namespace {

std::vector<WindowImplBase*>& registry() {
    static std::vector<WindowImplBase*> windows;
    return windows;
}

size& screen_size() {
    static size screen{1920, 1080};
    return screen;
}

backend* current_backend() {
    return ui_loop::instance().get_backend();
}

template <typename F>
long guarded(const char* place, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        log_error("[%s]%s", place, e.what());
    } catch (...) {
        log_error("[%s]unknown exception", place);
    }
    return 0;
}

} // namespace

WindowImplBase::WindowImplBase() : life_(std::make_shared<life>()) {
    life_->window = this;
    m_pm.SetWindow(this);
}

WindowImplBase::~WindowImplBase() {
    if (IsWindow()) {
        // Destroyed without Close: take the window down without calling back into the object.
        for (auto& [id, handle] : timers_)
            ui_loop::instance().stop_timer(handle);
        timers_.clear();
        if (auto* b = current_backend())
            b->window_destroyed(*this);
        life_->destroyed = true;
    }
    std::erase(registry(), this);
    life_->window = nullptr;
    m_pm.Clear();
}

long WindowImplBase::HandleCustomMessage(const window_message&, bool& handled) {
    handled = false;
    return 0;
}

long WindowImplBase::OnSysCommand(const window_message&, bool& handled) {
    handled = false;
    return 0;
}

long WindowImplBase::OnMouseMove(const window_message&, bool& handled) {
    handled = false;
    return 0;
}

bool WindowImplBase::Create(WindowImplBase* owner, std::string title, window_style style,
                            rect screen_rect) {
    if (life_->created)
        return false;
    owner_ = owner;
    title_ = std::move(title);
    style_ = style;
    CDialogBuilder builder;
    auto root = builder.Create(GetSkinFile(), this, &m_pm);
    if (!root) {
        log_error("[WindowImplBase::Create]%s: %s", GetSkinFile().c_str(),
                  builder.GetLastError().c_str());
        return false;
    }
    // The window hears its notifications before the pages that register while the tree joins.
    m_pm.AddNotifier(this);
    m_pm.AttachDialog(std::move(root));
    auto client = m_pm.GetClientSize();
    screen_rect_ = {screen_rect.left, screen_rect.top, screen_rect.left + client.cx,
                    screen_rect.top + client.cy};
    life_->created = true;
    registry().push_back(this);
    if (auto* b = current_backend())
        b->window_created(*this);
    guarded("WindowImplBase::InitWindow", [this] {
        InitWindow();
        return 0L;
    });
    return true;
}

void WindowImplBase::ShowWindow(bool show) {
    if (!IsWindow())
        return;
    visible_ = show;
    if (show)
        minimized_ = false;
    if (auto* b = current_backend())
        b->window_shown(*this, show);
    if (show && !shown_once_) {
        shown_once_ = true;
        m_pm.SendNotify(m_pm.GetRoot(), notify_type::windowinit, 0, 0, true);
    }
}

void WindowImplBase::CenterWindow() {
    rect area{0, 0, screen_size().cx, screen_size().cy};
    if (owner_ && owner_->IsWindow())
        area = owner_->GetWindowRect();
    int cx = screen_rect_.width();
    int cy = screen_rect_.height();
    int left = area.left + (area.width() - cx) / 2;
    int top = area.top + (area.height() - cy) / 2;
    screen_rect_ = {left, top, left + cx, top + cy};
}

int WindowImplBase::ShowModal() {
    if (!IsWindow())
        return 0;
    modal_ = true;
    ShowWindow(true);
    auto state = life_;
    ui_loop::instance().run([state] { return state->destroyed; }, this);
    // The window may be gone (and the object deleted by OnFinalMessage): use the shared state.
    if (!state->destroyed && state->window)
        state->window->modal_ = false;
    return state->code;
}

int WindowImplBase::ShowModalFromAnyThread(WindowImplBase* owner, std::string title) {
    try {
        return ui_loop::instance().invoke([&] {
            if (!IsWindow() && !Create(owner, title))
                return 0;
            CenterWindow();
            return ShowModal();
        });
    } catch (const std::exception& e) {
        log_error("[WindowImplBase::ShowModalFromAnyThread]%s", e.what());
        return 0;
    }
}

void WindowImplBase::Close(int code) {
    if (!IsWindow() || life_->closing)
        return;
    life_->closing = true;
    life_->code = code;
    visible_ = false;
    if (auto* b = current_backend())
        b->window_shown(*this, false);
    std::weak_ptr<life> weak = life_;
    ui_loop::instance().post([weak] {
        auto state = weak.lock();
        if (state && state->window && !state->destroyed)
            state->window->Destroy();
    });
}

void WindowImplBase::Destroy() {
    if (!IsWindow())
        return;
    // Owned windows go first, as on the desktop.
    for (auto* w : AllWindows())
        if (w->owner_ == this && w->IsWindow())
            w->Destroy();
    visible_ = false;
    for (auto& [id, handle] : timers_)
        ui_loop::instance().stop_timer(handle);
    timers_.clear();
    if (auto* b = current_backend())
        b->window_destroyed(*this);
    m_pm.Clear();
    std::erase(registry(), this);
    life_->destroyed = true;
    guarded("WindowImplBase::OnFinalMessage", [this] {
        OnFinalMessage();
        return 0L;
    });
}

long WindowImplBase::SendMessage(window_message msg) {
    if (!IsWindow())
        return 0;
    bool handled = false;
    long result = guarded("WindowImplBase::HandleCustomMessage",
                          [&] { return HandleCustomMessage(msg, handled); });
    if (handled)
        return result;
    if (msg.id == WM_SYSCOMMAND)
        result =
            guarded("WindowImplBase::OnSysCommand", [&] { return OnSysCommand(msg, handled); });
    else if (msg.id == WM_MOUSEMOVE)
        result = guarded("WindowImplBase::OnMouseMove", [&] { return OnMouseMove(msg, handled); });
    if (handled || !IsWindow())
        return result;
    return DefaultHandling(msg);
}

long WindowImplBase::DefaultHandling(const window_message& msg) {
    switch (msg.id) {
    case WM_SYSCOMMAND:
        if (msg.wparam == SC_MINIMIZE)
            Minimize();
        else if (msg.wparam == SC_RESTORE)
            Restore();
        else if (msg.wparam == SC_CLOSE)
            Close(0);
        return 0;
    case WM_CLOSE:
        Close(static_cast<int>(msg.wparam));
        return 0;
    case WM_MOUSEMOVE:
        m_pm.MovePointer(msg.mouse);
        return 0;
    default:
        return 0;
    }
}

void WindowImplBase::PostMessage(window_message msg) {
    std::weak_ptr<life> weak = life_;
    ui_loop::instance().post([weak, msg = std::move(msg)]() mutable {
        auto state = weak.lock();
        if (state && state->window && !state->destroyed)
            state->window->SendMessage(std::move(msg));
    });
}

bool WindowImplBase::SetTimer(int id, int elapse_ms) {
    if (!IsWindow() || elapse_ms <= 0)
        return false;
    KillTimer(id);
    std::weak_ptr<life> weak = life_;
    timers_[id] = ui_loop::instance().start_timer(std::chrono::milliseconds(elapse_ms), [weak, id] {
        auto state = weak.lock();
        if (!state || !state->window || state->destroyed)
            return;
        window_message msg;
        msg.id = WM_TIMER;
        msg.wparam = static_cast<std::uintptr_t>(id);
        state->window->SendMessage(std::move(msg));
    });
    return true;
}

bool WindowImplBase::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    ui_loop::instance().stop_timer(it->second);
    timers_.erase(it);
    return true;
}

bool WindowImplBase::IsWindow() const {
    return life_->created && !life_->destroyed;
}

void WindowImplBase::Minimize() {
    if (!IsWindow() || minimized_)
        return;
    minimized_ = true;
    if (auto* b = current_backend())
        b->window_shown(*this, false);
}

void WindowImplBase::Restore() {
    if (!IsWindow() || !minimized_)
        return;
    minimized_ = false;
    if (auto* b = current_backend())
        b->window_shown(*this, visible_);
}

void WindowImplBase::MoveWindow(point top_left) {
    screen_rect_ = {top_left.x, top_left.y, top_left.x + screen_rect_.width(),
                    top_left.y + screen_rect_.height()};
}

point WindowImplBase::ClientToScreen(point client) const {
    return {screen_rect_.left + client.x, screen_rect_.top + client.y};
}

std::vector<WindowImplBase*> WindowImplBase::AllWindows() {
    return registry();
}

void WindowImplBase::SetScreenSize(size screen) {
    screen_size() = screen;
}

size WindowImplBase::GetScreenSize() {
    return screen_size();
}

} // namespace toolkit
