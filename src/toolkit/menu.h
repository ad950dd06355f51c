#pragma once
// The menu window: a popup built from a menu layout ("MainMenu.xml": a "Menu" holding
// "MenuElement" items). Picking an item posts WM_MENUCOMMAND with the item's name (GBK) to the
// owner window and closes the menu.
//
// The owner keeps the CMenuWnd object (for example in a unique_ptr) and may destroy it at any
// time; a closed menu stays a harmless object until then. User-interface thread only.

#include "toolkit/list.h"
#include "toolkit/window_impl_base.h"

namespace toolkit {

class CMenuUI : public CVerticalLayoutUI {
public:
    std::string GetClass() const override { return "Menu"; }
};

class CMenuElementUI : public CListContainerElementUI {
public:
    std::string GetClass() const override { return "MenuElement"; }
};

class CMenuWnd : public WindowImplBase {
public:
    explicit CMenuWnd(std::string skin_file);

    // Makes and shows the menu with its top left at the screen point. Returns null when the
    // layout cannot be built.
    static std::unique_ptr<CMenuWnd> Show(WindowImplBase* owner, std::string skin_file,
                                          point screen_point);

    std::string GetWindowClassName() const override { return "MenuWnd"; }
    std::string GetSkinFile() override { return skin_file_; }
    void Notify(TNotifyUI& msg) override;

private:
    std::string skin_file_;
};

} // namespace toolkit
