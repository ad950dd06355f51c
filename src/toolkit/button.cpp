#include "toolkit/button.h"

#include <string_view>

#include "toolkit/attribute_values.h"
#include "toolkit/notify.h"
#include "toolkit/paint_manager.h"

namespace toolkit {
namespace {

template <typename Visit>
void visit_tree(CControlUI* control, Visit&& visit) {
    if (!control)
        return;
    visit(control);
    for (int i = 0; i < control->GetChildCount(); ++i)
        visit_tree(control->GetChildAt(i), visit);
}

} // namespace

void COptionUI::Selected(bool selected, bool trigger_event) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    auto* manager = GetManager();
    if (selected && !group_.empty() && manager) {
        visit_tree(manager->GetRoot(), [this](CControlUI* c) {
            auto* other = dynamic_cast<COptionUI*>(c);
            if (other && other != this && other->group_ == group_ && other->selected_) {
                other->selected_ = false;
                other->Changed();
            }
        });
    }
    Changed();
    if (trigger_event && manager)
        manager->SendNotify(this, notify_type::selectchanged);
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate())
        return false;
    if (!group_.empty())
        Selected(true);
    else
        Selected(!selected_);
    return true;
}

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "group")
        SetGroup(std::string(value));
    else if (name == "selected")
        Selected(detail::parse_bool(value), false);
    else
        CButtonUI::SetAttribute(name, value);
}

} // namespace toolkit
