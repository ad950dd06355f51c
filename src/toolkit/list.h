#pragma once
// CListUI: a list with an optional header and rows stacked below it.
//
// The list's items are its rows: GetCount, GetItemAt, GetItemIndex, Add, AddAt, Remove, RemoveAll
// and SetItemIndex work on rows only. A header in the layout (element "ListHeader") stays above
// the rows and is found by name like any other control. A removed row is destroyed when control
// returns to the loop (see CContainerUI).
//
// Rows that do not fit scroll: the scroll position is the number of pixels of rows above the
// visible area. Rows outside the visible area are not found by hit tests until scrolled to.

#include "toolkit/container.h"

namespace toolkit {

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    std::string GetClass() const override { return "ListHeader"; }
};

class CListHeaderItemUI : public CContainerUI {
public:
    std::string GetClass() const override { return "ListHeaderItem"; }
};

// One row; its controls are laid out from left to right.
class CListContainerElementUI : public CHorizontalLayoutUI {
public:
    std::string GetClass() const override { return "ListContainerElement"; }
};

class CListUI : public CVerticalLayoutUI {
public:
    CListUI();
    std::string GetClass() const override { return "List"; }

    CListHeaderUI* GetHeader() const { return header_; }

    int GetCount() const override;
    CControlUI* GetItemAt(int index) const override;
    int GetItemIndex(const CControlUI* row) const override;
    CControlUI* Add(std::unique_ptr<CControlUI> row) override;
    CControlUI* AddAt(std::unique_ptr<CControlUI> row, int index) override;
    bool Remove(CControlUI* row) override;
    void RemoveAll() override;
    bool SetItemIndex(CControlUI* row, int index) override;

    int GetScrollPos() const;
    // Clamped to the rows' extent when the list is laid out.
    void SetScrollPos(int pixels);
    // Scrolls so that the row holding the control is wholly visible (no change when it is).
    void EnsureVisible(const CControlUI* descendant);

private:
    class body;
    CListHeaderUI* header_ = nullptr;
    body* body_ = nullptr;
};

} // namespace toolkit
