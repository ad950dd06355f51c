#pragma once
// CTabUI: the base of the five page controllers of the main window's "mainTabs".
//
// A page is a container made by the main window's builder callback. When it joins the window
// (DoInit) it builds its content from its own layout file and adds it to itself; it may register
// itself as a notifier of the window, so it sees every notification of the window and acts on those
// of its own controls (controls of different pages may share a name: look them up inside the page,
// FindSubControlByName). The conversion tabs also take the files the user adds or drops.
//
// Header-only on purpose: the page controllers of the jobs module derive from it without linking
// the shell. Threads: user-interface thread only, as every control.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/container.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/notify.h"
#include "toolkit/paint_manager.h"

class CTabUI : public toolkit::CContainerUI,
               public toolkit::INotifyUI,
               public toolkit::IDialogBuilderCallback {
public:
    ~CTabUI() override {
        if (notifier_manager_ != nullptr)
            notifier_manager_->RemoveNotifier(this);
    }

    // One file (GBK path) / several files in the user's order. Nothing in the base.
    virtual void add_file(const std::string& /*path*/) {}
    virtual void add_files(const std::vector<std::string>& /*paths*/) {}

    void Notify(toolkit::TNotifyUI& /*msg*/) override {}
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view /*class_name*/) override {
        return nullptr;
    }

protected:
    // Builds the layout file and adds it as the page's content; false when it cannot be built.
    bool build_content(std::string_view skin_file) {
        toolkit::CDialogBuilder builder;
        auto content = builder.Create(skin_file, this, GetManager());
        if (!content)
            return false;
        Add(std::move(content));
        return true;
    }

    // Registers the page for the window's notifications; removed again when the page goes.
    void listen_to_window() {
        if (notifier_manager_ != nullptr || GetManager() == nullptr)
            return;
        notifier_manager_ = GetManager();
        notifier_manager_->AddNotifier(this);
    }

    // Whether the control is this page or lies inside it (controls of different pages may share a
    // name, so a notification is this page's only when its sender is).
    bool contains(const toolkit::CControlUI* control) const {
        for (; control != nullptr; control = control->GetParent())
            if (control == this)
                return true;
        return false;
    }

    // A control of this page by name; null when the page has none.
    toolkit::CControlUI* find(std::string_view name) const {
        return toolkit::CPaintManagerUI::FindSubControlByName(this, name);
    }

private:
    toolkit::CPaintManagerUI* notifier_manager_ = nullptr;
};
