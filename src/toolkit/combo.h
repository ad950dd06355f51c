#pragma once
// CComboUI: a drop-down choice among text items. Choosing an item sends "itemselect" with the new
// index in wparam and the old one (-1 for none) in lparam; opening the list sends "dropdown".

#include "toolkit/container.h"

namespace toolkit {

// One item of a combo box (layout element "ListLabelElement").
class CListLabelElementUI : public CControlUI {
public:
    std::string GetClass() const override { return "ListLabelElement"; }
};

class CComboUI : public CContainerUI {
public:
    std::string GetClass() const override { return "Combo"; }

    // Appends an item with this text; returns its index.
    int AddItem(std::string text);
    int GetCurSel() const { return cur_sel_; }
    // Returns false for an index outside the items. Choosing the current item sends nothing.
    bool SelectItem(int index, bool trigger_event = true);
    // Text of the chosen item ("" when none).
    std::string GetText() const override;

    // The user opens the list: "dropdown" is sent; false when hidden or disabled.
    bool DropDown();
    bool Activate() override { return DropDown(); }

    // Items are not laid out inside the box.
    void SetPos(const rect& pos) override { CControlUI::SetPos(pos); }
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoInit() override;

private:
    int cur_sel_ = -1;
    int initial_sel_ = -1;
};

} // namespace toolkit
