#include "toolkit/menu.h"

namespace toolkit {

CMenuWnd::CMenuWnd(std::string skin_file) : skin_file_(std::move(skin_file)) {}

std::unique_ptr<CMenuWnd> CMenuWnd::Show(WindowImplBase* owner, std::string skin_file,
                                         point screen_point) {
    auto menu = std::make_unique<CMenuWnd>(std::move(skin_file));
    if (!menu->Create(owner, "", window_style::popup, {screen_point.x, screen_point.y, 0, 0}))
        return nullptr;
    menu->ShowWindow(true);
    return menu;
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.type != notify_type::click || !dynamic_cast<CMenuElementUI*>(msg.sender))
        return;
    if (auto* owner = GetOwner()) {
        window_message command;
        command.id = WM_MENUCOMMAND;
        command.text = msg.sender->GetName();
        owner->PostMessage(std::move(command));
    }
    Close(0);
}

} // namespace toolkit
