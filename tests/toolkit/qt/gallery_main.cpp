// Shows a layout of the packed skin on the screen; with --screenshot saves a picture of it and
// ends (works with QT_QPA_PLATFORM=offscreen or under Xvfb).
#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "toolkit/paint_manager.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/skin_archive.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

namespace {

class layout_window : public toolkit::WindowImplBase {
public:
    explicit layout_window(std::string skin) : skin_(std::move(skin)) {}
    std::string GetWindowClassName() const override { return "LayoutWindow"; }
    std::string GetSkinFile() override { return skin_; }
    void OnFinalMessage() override { toolkit::ui_loop::instance().quit(0); }

private:
    std::string skin_;
};

} // namespace

int main(int argc, char** argv) {
    std::string layout = "gallery.xml";
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else
            layout = arg;
    }
    toolkit::qt::screen screen(argc, argv);
    toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
    layout_window window(layout);
    if (!window.Create(nullptr, layout)) {
        std::fprintf(stderr, "cannot build %s\n", layout.c_str());
        return 1;
    }
    window.CenterWindow();
    window.ShowWindow();
    if (!screenshot.empty()) {
        // The pointer of a virtual display sits in its middle: out of the way, so that no
        // control shows as pointed at.
        QCursor::setPos(0, 0);
        QTimer::singleShot(300, [&] {
            for (auto* top : QApplication::topLevelWidgets())
                if (top->objectName() == "LayoutWindow")
                    top->grab().save(QString::fromStdString(screenshot));
            window.Close(0);
        });
    }
    return toolkit::ui_loop::instance().run_main();
}
