#include "toolkit/combo.h"

#include "toolkit/attribute_values.h"
#include "toolkit/notify.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

int CComboUI::AddItem(std::string text) {
    auto item = std::make_unique<CListLabelElementUI>();
    item->SetText(std::move(text));
    Add(std::move(item));
    return GetCount() - 1;
}

bool CComboUI::SelectItem(int index, bool trigger_event) {
    if (index < 0 || index >= GetCount())
        return false;
    if (index == cur_sel_)
        return true;
    int old = cur_sel_;
    cur_sel_ = index;
    Changed();
    if (trigger_event && GetManager())
        GetManager()->SendNotify(this, notify_type::itemselect, static_cast<std::uintptr_t>(index),
                                 old);
    return true;
}

std::string CComboUI::GetText() const {
    auto* item = GetItemAt(cur_sel_);
    return item ? item->GetText() : std::string();
}

bool CComboUI::DropDown() {
    if (!IsReallyVisible() || !IsEnabled())
        return false;
    if (GetManager())
        GetManager()->SendNotify(this, notify_type::dropdown);
    return true;
}

void CComboUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "itemselect" || name == "selectedid")
        initial_sel_ = detail::parse_int(value);
    else
        CContainerUI::SetAttribute(name, value);
}

void CComboUI::DoInit() {
    // The items of the layout exist now; the initial choice is silent.
    if (cur_sel_ < 0 && GetCount() > 0)
        SelectItem(initial_sel_ >= 0 ? initial_sel_ : 0, false);
}

} // namespace toolkit
