#include "shell/automation.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "shell/common_dialogs.h"
#include "shell/finished_dlg.h"
#include "shell/main_window.h"
#include "shell/texts.h"
#include "shell/update_dlg.h"
#include "toolkit/backend.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

namespace shell::automation {
namespace {

using toolkit::ui_loop;

constexpr std::chrono::milliseconds kStepInterval{250};

struct script_run {
    std::vector<std::string> steps;
    std::size_t next = 0;
    std::ofstream transcript;
};

// What follows the first two words of a step, leading blanks removed ("type NAME some text").
std::string rest_of_line(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    const auto start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string{} : rest.substr(start);
}

// The rest of a step as it stands (a dropped path may begin or end with blanks after a tab).
std::string rest_of_line_raw(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    return rest;
}

bool drop(const std::string& paths) {
    auto* window = CMainWindow::instance();
    if (!window || paths.empty())
        return false;
    toolkit::window_message msg;
    msg.id = toolkit::WM_DROPFILES;
    std::istringstream list(paths);
    for (std::string path; std::getline(list, path, '\t');)
        if (!path.empty())
            msg.files.emplace_back(path);
    window->SendMessage(std::move(msg));
    return true;
}

// Newest visible window first, as a user sees them stacked; within a window the first shown control
// of the name (pages share names such as "backHomeBtn"), else the first one.
toolkit::CControlUI* find_control(const std::string& name) {
    auto windows = toolkit::WindowImplBase::AllWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->IsVisible())
            continue;
        auto found = toolkit::CPaintManagerUI::FindSubControlsByName(
            (*it)->GetPaintManager().GetRoot(), name);
        for (auto* control : found)
            if (control->IsReallyVisible())
                return control;
        if (!found.empty())
            return found.front();
    }
    return nullptr;
}

toolkit::WindowImplBase* newest_window() {
    auto windows = toolkit::WindowImplBase::AllWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->IsVisible())
            return *it;
    return nullptr;
}

bool hover(const std::string& name) {
    auto* window = CMainWindow::instance();
    auto* control = window ? window->GetPaintManager().FindControl(name) : nullptr;
    if (!control || !control->IsReallyVisible())
        return false;
    const toolkit::rect& r = control->GetPos();
    toolkit::window_message msg;
    msg.id = toolkit::WM_MOUSEMOVE;
    msg.mouse = {r.left + r.width() / 2, r.top + r.height() / 2};
    window->SendMessage(std::move(msg));
    return true;
}

// Opens one of the dialogs that the conversion tabs open, with sample contents.
bool open_dialog(const std::string& which) {
    auto* window = CMainWindow::instance();
    if (!window)
        return false;
    const std::vector<std::string> files{"/tmp/a.pdf"};
    if (which == "hint")
        show_hint(window, gbk("您选择的目录没有访问权限"));
    else if (which == "clear")
        show_clear_list(window);
    else if (which == "pwd")
        show_pwd_hint(window, window->GetPaintManager(), files);
    else if (which == "ocr")
        show_ocr_page_over(window, window->GetPaintManager(), files);
    else if (which == "finished")
        show_finished(window, {});
    else if (which == "update")
        show_update(window);
    else
        return false;
    return true;
}

bool has_window(const std::string& skin) {
    for (auto* window : toolkit::WindowImplBase::AllWindows())
        if (window->IsVisible() && window->GetSkinFile() == skin)
            return true;
    return false;
}

void record(script_run& run, const std::string& step, bool ok) {
    run.transcript << (ok ? "ok " : "fail ") << step << std::endl;
    if (!ok)
        ui_loop::instance().quit(3);
}

void schedule(const std::shared_ptr<script_run>& run);

// "wait SECONDS STEP" runs STEP on every tick until it succeeds; "sleep SECONDS" lets the ticks
// pass. Either holds the script up until it ends. False for any other step.
bool run_waiting_step(const std::shared_ptr<script_run>& run, const std::string& step) {
    std::istringstream words(step);
    std::string verb;
    double seconds = 0;
    words >> verb >> seconds;
    if (verb != "wait" && verb != "sleep")
        return false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    const std::string inner = verb == "wait" ? rest_of_line(words) : std::string{};
    auto id = std::make_shared<ui_loop::timer_id>(0);
    *id = ui_loop::instance().start_timer(kStepInterval, [run, step, inner, id, deadline] {
        const bool met = !inner.empty() && run_step(inner);
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (!met && !late)
            return;
        ui_loop::instance().stop_timer(*id);
        const bool ok = met || inner.empty();
        record(*run, step, ok);
        if (ok)
            schedule(run);
    });
    return true;
}

void schedule(const std::shared_ptr<script_run>& run) {
    auto id = std::make_shared<ui_loop::timer_id>(0);
    *id = ui_loop::instance().start_timer(kStepInterval, [run, id] {
        ui_loop::instance().stop_timer(*id);
        if (run->next >= run->steps.size()) {
            run->transcript << "done" << std::endl;
            return;
        }
        std::string step = run->steps[run->next++];
        if (run_waiting_step(run, step))
            return;
        schedule(run); // before the step: a modal dialog it opens must not hold the script up
        toolkit::post_to_ui([run, step] { record(*run, step, run_step(step)); });
    });
}

} // namespace

bool run_step(const std::string& step) {
    std::istringstream words(step);
    std::string verb, name;
    words >> verb >> name;
    if (verb == "click") {
        auto* control = find_control(name);
        return control && control->IsReallyVisible() && control->Activate();
    }
    if (verb == "select") {
        int index = -1;
        words >> index;
        auto* combo = dynamic_cast<toolkit::CComboUI*>(find_control(name));
        return combo && combo->IsReallyVisible() && combo->SelectItem(index);
    }
    if (verb == "page") {
        auto* tabs = dynamic_cast<toolkit::CTabLayoutUI*>(find_control("mainTabs"));
        return tabs && std::to_string(tabs->GetCurSel()) == name;
    }
    if (verb == "visible" || verb == "hidden") {
        auto* control = find_control(name);
        return control && control->IsReallyVisible() == (verb == "visible");
    }
    if (verb == "window")
        return has_window(name);
    if (verb == "login") {
        auto* window = CMainWindow::instance();
        if (!window)
            return false;
        s_user_info user;
        user.id = 10086;
        user.nickname = gbk(name);
        user.token = "automation";
        window->show_user(user);
        return true;
    }
    if (verb == "hover")
        return hover(name);
    if (verb == "open")
        return open_dialog(name);
    if (verb == "drop")
        return drop(name + rest_of_line_raw(words));
    if (verb == "input") {
        // As a user types: the edit says its text changed.
        auto* edit = dynamic_cast<toolkit::CEditUI*>(find_control(name));
        if (!edit || !edit->IsReallyVisible())
            return false;
        const std::string text = gbk(rest_of_line(words));
        edit->UserReplaceText(text, text.size());
        return true;
    }
    if (verb == "type" || verb == "text") {
        auto* control = find_control(name);
        if (!control || !control->IsReallyVisible())
            return false;
        const std::string text = gbk(rest_of_line(words));
        if (verb == "text")
            return control->GetText() == text;
        control->SetText(text);
        return true;
    }
    if (verb == "image") {
        auto* control = find_control(name);
        return control && control->IsReallyVisible() &&
               control->GetBkImage() == gbk(rest_of_line(words));
    }
    if (verb == "shot" || verb == "screen") {
        auto* b = ui_loop::instance().get_backend();
        return b && b->save_picture(verb == "shot" ? newest_window() : nullptr, name);
    }
    return false;
}

void start_if_asked() {
    const char* script = std::getenv("KALPORA_AUTOMATION");
    const char* transcript = std::getenv("KALPORA_AUTOMATION_LOG");
    if (!script || !transcript || !*script || !*transcript)
        return;
    auto run = std::make_shared<script_run>();
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            run->steps.push_back(line);
    run->transcript.open(transcript, std::ios::trunc);
    schedule(run);
}

} // namespace shell::automation
