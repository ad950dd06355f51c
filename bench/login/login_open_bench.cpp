// Opens the real WeChat login dialog `runs` times (default 5) against a local web site and prints,
// for each opening, the milliseconds from the dialog's constructor to its sign-in page showing
// (the page's title is known); the first opening loads the engine from the build's
// "kalpora_web.so" as the program does, and starts it. Then prints the VmRSS of this process and
// of the engine's helper processes.
//   login_open_bench [runs]        (QT_QPA_PLATFORM=offscreen, or under xvfb-run)

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "cloud/login_wechat_dlg.h"
#include "cloud/web_engine.h"
#include "foundation/install_settings.h"
#include "platform/shared_library.h"
#include "support/http_server.h"
#include "toolkit/paint_manager.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/skin_archive.h"
#include "toolkit/ui_loop.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct nobody : CLoginEventHandler {
    void on_login_result(bool, const s_user_info&) override {}
    void on_switch_login(toolkit::WindowImplBase*, const std::string&) override {}
};

class owner_window : public toolkit::WindowImplBase {
public:
    std::string GetWindowClassName() const override { return "Owner"; }
    std::string GetSkinFile() override { return "dlg/hintDlg.xml"; }
};

long rss_kib(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The engine's helper processes below this one: how many, and their VmRSS added up.
std::pair<int, long> helpers_kib() {
    std::map<int, int> parent_of;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        parent_of[std::stoi(name)] = ppid;
    }
    int count = 0;
    long total = 0;
    for (const auto& [pid, ppid] : parent_of) {
        bool below = false;
        for (int p = ppid; p > 1 && !below; p = parent_of.count(p) ? parent_of[p] : 0)
            below = p == ::getpid();
        if (below) {
            ++count;
            total += rss_kib(std::to_string(pid));
        }
    }
    return {count, total};
}

// Closes the dialog once its page shows (polled every 2 ms; the engine's view is found by its
// class name, so that this program does not load the engine itself).
void watch(clock_type::time_point start, double& elapsed_ms) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [=, &elapsed_ms] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (std::string(widget->metaObject()->className()) != "QWebEngineView" ||
                widget->property("title").toString() != "WeChat")
                continue;
            elapsed_ms =
                std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
            timer->stop();
            timer->deleteLater();
            for (auto* window : toolkit::WindowImplBase::AllWindows())
                if (window->GetSkinFile() == "dlg/LoginDlg.xml")
                    window->Close();
            return;
        }
    });
    timer->start(2);
}

cloud::WebEngine* load_engine() {
    std::string error;
    const auto start = clock_type::now();
    void* entry = platform::library_symbol(KALPORA_WEB_MODULE, "kalpora_web_engine", error);
    std::printf("  engine library loaded in %.0f ms\n",
                std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    if (!entry) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return reinterpret_cast<cloud::WebEngine* (*)()>(entry)();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    test_support::http_server site;
    site.answer("/site/user/wx_login_new",
                {.body = "<html><head><title>WeChat</title></head><body><img width=200 height=200>"
                         "<p>请使用微信扫描二维码登录</p></body></html>",
                 .content_type = "text/html; charset=utf-8"});
    foundation::InstallSettings settings;
    settings.api_base_url = site.url("api/");
    settings.site_base_url = site.url("site/");
    foundation::replace_install_settings(settings);

    toolkit::qt::screen screen(argc, argv);
    const auto [idle_helpers, idle_kib] = helpers_kib();
    std::printf("before any dialog: VmRSS %ld MiB, %d engine helper processes (%ld KiB)\n",
                rss_kib("self") / 1024, idle_helpers, idle_kib);
    toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
    owner_window owner;
    owner.Create(nullptr, "owner");
    owner.ShowWindow(true);
    nobody handler;
    cloud::set_web_engine_loader(load_engine);
    for (int i = 0; i < runs; ++i) {
        double elapsed = -1;
        const auto start = clock_type::now();
        watch(start, elapsed);
        { CWechatLoginDlg dialog(&owner, &handler); }
        std::printf("open %d: %.0f ms%s\n", i + 1, elapsed, i == 0 ? " (engine start)" : "");
    }
    const auto [helpers, helper_kib] = helpers_kib();
    std::printf("VmRSS of this process: %ld MiB; %d engine helper processes: %ld MiB\n",
                rss_kib("self") / 1024, helpers, helper_kib / 1024);
    owner.Close();
    toolkit::ui_loop::instance().reset();
    return 0;
}
