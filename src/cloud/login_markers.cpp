#include "cloud/login_markers.h"

#include "foundation/settings.h"

namespace cloud {

void show_last_login_marker(toolkit::CPaintManagerUI& pm, bool with_phone) {
    const char* marker = nullptr;
    switch (current_login_config().last_login_type) {
    case 1:
        marker = "prevQQLa";
        break;
    case 2:
        marker = "prevWXLa";
        break;
    case 3:
        marker = with_phone ? "prevPHLa" : nullptr;
        break;
    default:
        break;
    }
    if (marker)
        if (auto* label = pm.FindControl(marker))
            label->SetVisible(true);
}

} // namespace cloud
