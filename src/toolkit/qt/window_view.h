#pragma once
// The widgets of one toolkit window (internal to the Qt backend). sync() brings the widgets in
// line with the control tree: it makes the widgets of new controls, updates every property that
// can change, and deletes the widgets of controls that left the tree.

#include <QPointer>
#include <QWidget>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/control.h"
#include "toolkit/window_impl_base.h"

namespace toolkit::qt {

class window_view;

// The top-level widget: passes close requests, drops and pointer moves to the toolkit window.
class window_widget : public QWidget {
public:
    explicit window_widget(window_view& view);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    window_view& view_;
};

class window_view {
public:
    explicit window_view(WindowImplBase& window);
    ~window_view();

    WindowImplBase& window() { return window_; }
    QWidget* top() { return top_; }
    void sync();
    // The control of a widget, when it is still part of the window's tree.
    CControlUI* control_of(QObject* widget) const;

private:
    struct entry {
        QPointer<QWidget> widget;
        std::string kind;
    };
    void sync_control(CControlUI& control, QWidget* parent, const rect& origin);
    QWidget* make_widget(CControlUI& control, const std::string& kind, QWidget* parent);
    void update_widget(CControlUI& control, QWidget& widget, const rect& origin);
    void connect_signals(CControlUI& control, QWidget* widget);
    void activate(QObject* sender);

    WindowImplBase& window_;
    QPointer<window_widget> top_;
    QPointer<QWidget> frame_; // the line round the window, above the controls
    std::unordered_map<CControlUI*, entry> widgets_;
    std::unordered_set<CControlUI*> seen_;
    bool syncing_ = false;
};

} // namespace toolkit::qt
