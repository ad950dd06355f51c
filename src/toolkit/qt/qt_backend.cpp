#include "toolkit/qt/qt_backend.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "toolkit/backend.h"
#include "toolkit/container.h"
#include "toolkit/paint_manager.h"
#include "toolkit/qt/window_view.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

namespace toolkit::qt {
namespace {

QString qt_text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

class qt_backend : public backend {
public:
    qt_backend() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] { drain(); });
        if (auto* primary = QGuiApplication::primaryScreen()) {
            auto geometry = primary->geometry();
            WindowImplBase::SetScreenSize({geometry.width(), geometry.height()});
        }
    }

    void wake() override {
        // Any thread: the queued call runs on the thread of context_, the user-interface thread.
        QMetaObject::invokeMethod(
            &context_, [this] { drain(); }, Qt::QueuedConnection);
    }

    void run_loop(ui_loop& loop, const std::function<bool()>& done,
                  WindowImplBase* modal) override {
        if (modal)
            if (auto* view = view_of(*modal)) {
                view->top()->setWindowModality(Qt::ApplicationModal);
                sync(*modal);
            }
        drain();
        QEventLoop events;
        while (!done() && !loop.quitting())
            events.processEvents(QEventLoop::WaitForMoreEvents);
    }

    void window_created(WindowImplBase& window) override {
        views_[&window] = std::make_unique<window_view>(window);
        if (auto* owner = window.GetOwner())
            if (auto* owner_view = view_of(*owner))
                views_[&window]->top()->setParent(owner_view->top(), Qt::Window);
        sync(window);
    }

    void window_shown(WindowImplBase& window, bool shown) override {
        auto* view = view_of(window);
        if (!view)
            return;
        sync(window);
        if (!shown)
            view->top()->hide();
        else if (window.IsMinimized())
            view->top()->showMinimized();
        else {
            view->top()->showNormal();
            view->top()->raise();
            view->top()->activateWindow();
        }
    }

    void window_destroyed(WindowImplBase& window) override {
        dirty_.erase(&window);
        views_.erase(&window);
    }

    void control_changed(CControlUI& control) override {
        if (auto* window = window_of(control))
            if (auto* view = view_of(*window)) {
                view->control_changed(control);
                mark_dirty(*window);
            }
    }

    void items_changed(CContainerUI& container) override {
        if (auto* window = window_of(container))
            if (auto* view = view_of(*window)) {
                view->items_changed(container);
                mark_dirty(*window);
            }
    }

    void controls_leaving(CControlUI& subtree_root) override {
        if (auto* window = window_of(subtree_root))
            if (auto* view = view_of(*window))
                view->controls_leaving(subtree_root);
    }

    void layout_changed(WindowImplBase& window) override {
        // A view lays the window out at the start of its sync: what that moves it hears of.
        if (auto* view = view_of(window); view && !view->syncing())
            mark_dirty(window);
    }

    bool save_picture(WindowImplBase* window, const std::filesystem::path& png) override {
        QPixmap picture;
        if (window) {
            auto* view = view_of(*window);
            if (!view)
                return false;
            sync(*window);
            picture = view->top()->grab();
        } else if (auto* primary = QGuiApplication::primaryScreen()) {
            picture = primary->grabWindow(0);
        }
        return !picture.isNull() && picture.save(QString::fromStdString(png.string()), "PNG");
    }

    void set_application_icon(std::string_view image_bytes) override {
        QPixmap icon;
        if (icon.loadFromData(reinterpret_cast<const uchar*>(image_bytes.data()),
                              static_cast<uint>(image_bytes.size())))
            QApplication::setWindowIcon(QIcon(icon));
    }

    std::optional<size> decode_image(std::string_view bytes) override {
        QImage image;
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                static_cast<int>(bytes.size())))
            return std::nullopt;
        return size{image.width(), image.height()};
    }

    std::vector<std::filesystem::path>
    open_files(WindowImplBase* owner, const std::vector<file_filter>& utf8_filters) override {
        QStringList filters;
        for (const auto& f : utf8_filters) {
            QString patterns = qt_text(f.pattern);
            patterns.replace(';', ' ');
            filters << qt_text(f.description) + " (" + patterns + ")";
        }
        auto chosen = QFileDialog::getOpenFileNames(parent_of(owner), QString(), QString(),
                                                    filters.join(";;"));
        std::vector<std::filesystem::path> paths;
        for (const auto& file : chosen)
            paths.emplace_back(file.toStdString());
        return paths;
    }

    std::optional<std::filesystem::path> pick_folder(WindowImplBase* owner,
                                                     const std::string& utf8_title) override {
        auto folder = QFileDialog::getExistingDirectory(parent_of(owner), qt_text(utf8_title));
        if (folder.isEmpty())
            return std::nullopt;
        return std::filesystem::path(folder.toStdString());
    }

    void set_clipboard_text(WindowImplBase*, const std::string& utf8_text) override {
        QGuiApplication::clipboard()->setText(qt_text(utf8_text));
    }

private:
    static WindowImplBase* window_of(CControlUI& control) {
        auto* manager = control.GetManager();
        return manager ? manager->GetWindow() : nullptr;
    }

    window_view* view_of(WindowImplBase& window) {
        auto it = views_.find(&window);
        return it == views_.end() ? nullptr : it->second.get();
    }

    QWidget* parent_of(WindowImplBase* owner) {
        auto* view = owner ? view_of(*owner) : nullptr;
        return view ? view->top() : nullptr;
    }

    void sync(WindowImplBase& window) {
        dirty_.erase(&window);
        if (auto* view = view_of(window))
            view->sync();
    }

    void mark_dirty(WindowImplBase& window) {
        if (!dirty_.insert(&window).second || sync_queued_)
            return;
        sync_queued_ = true;
        QMetaObject::invokeMethod(
            &context_, [this] { sync_dirty(); }, Qt::QueuedConnection);
    }

    void sync_dirty() {
        sync_queued_ = false;
        // A sync may mark a window again (a later change): that one waits for the next pass.
        auto windows = std::move(dirty_);
        dirty_.clear();
        for (auto* window : windows)
            if (views_.contains(window))
                if (auto* view = view_of(*window))
                    view->sync();
    }

    void drain() {
        auto& loop = ui_loop::instance();
        loop.run_pending();
        auto due = loop.next_timer_due();
        if (due == ui_loop::clock::time_point::max()) {
            timer_.stop();
            return;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - loop.now());
        timer_.start(static_cast<int>(std::max<long long>(0, wait.count())));
    }

    QObject context_;
    QTimer timer_;
    std::map<WindowImplBase*, std::unique_ptr<window_view>> views_;
    std::set<WindowImplBase*> dirty_;
    bool sync_queued_ = false;
};

} // namespace

// The web view's engine, loaded when a page is first shown, shares its GL contexts with the
// application's; Qt takes that wish only before the application exists.
namespace {
int& with_shared_gl_contexts(int& argc) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}
} // namespace

struct screen::impl {
    impl(int& argc, char** argv) : app(with_shared_gl_contexts(argc), argv) {}
    QApplication app;
    qt_backend backend;
};

screen::screen(int& argc, char** argv) : impl_(std::make_unique<impl>(argc, argv)) {
    ui_loop::instance().bind_current_thread();
    ui_loop::instance().set_backend(&impl_->backend);
}

screen::~screen() {
    ui_loop::instance().set_backend(nullptr);
}

backend& screen::get() {
    return impl_->backend;
}

} // namespace toolkit::qt
