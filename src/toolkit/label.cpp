#include "toolkit/label.h"

#include <string_view>

#include "toolkit/notify.h"
#include "toolkit/paint_manager.h"

namespace toolkit {
namespace {

int count_links(std::string_view text) {
    int links = 0;
    for (auto at = text.find("<a"); at != std::string_view::npos; at = text.find("<a", at + 2))
        if (at + 2 < text.size() && (text[at + 2] == '>' || text[at + 2] == ' '))
            ++links;
    return links;
}

} // namespace

int CTextUI::GetLinkCount() const {
    return count_links(GetText());
}

bool CTextUI::ClickLink(int index) {
    if (!IsReallyVisible() || !IsEnabled() || index < 0 || index >= GetLinkCount())
        return false;
    if (auto* manager = GetManager())
        manager->SendNotify(this, notify_type::link, static_cast<std::uintptr_t>(index));
    return true;
}

} // namespace toolkit
