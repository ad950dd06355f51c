#pragma once
// Buttons: CButtonUI (sends "click"), COptionUI (selected or not; options of one group are
// exclusive within a window) and CCheckBoxUI (an option that is ticked and unticked).
//
// Activating an option sends "click" first (so a handler still sees the state before the click)
// and then changes the state: a grouped option becomes selected, an option without group toggles.
// A change of state sends "selectchanged" unless asked not to; setting the state an option already
// has sends nothing. When a grouped option becomes selected, the others of its group lose their
// selection silently: only the newly selected one notifies.

#include "toolkit/label.h"

namespace toolkit {

class CButtonUI : public CLabelUI {
public:
    std::string GetClass() const override { return "Button"; }
};

class COptionUI : public CButtonUI {
public:
    std::string GetClass() const override { return "Option"; }

    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group) { group_ = std::move(group); }

    bool IsSelected() const { return selected_; }
    // With trigger_event false the change is silent (the "without notification" form).
    virtual void Selected(bool selected, bool trigger_event = true);

    bool Activate() override;
    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    std::string group_;
    bool selected_ = false;
};

class CCheckBoxUI : public COptionUI {
public:
    std::string GetClass() const override { return "CheckBox"; }
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool trigger_event = true) { Selected(check, trigger_event); }
};

} // namespace toolkit
