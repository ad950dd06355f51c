#include "toolkit/list.h"

namespace toolkit {

CListUI::CListUI() {
    auto body = std::make_unique<CVerticalLayoutUI>();
    body_ = body.get();
    CVerticalLayoutUI::AddAt(std::move(body), 0);
}

int CListUI::GetCount() const {
    return body_->GetCount();
}

CControlUI* CListUI::GetItemAt(int index) const {
    return body_->GetItemAt(index);
}

int CListUI::GetItemIndex(const CControlUI* row) const {
    return body_->GetItemIndex(row);
}

CControlUI* CListUI::Add(std::unique_ptr<CControlUI> row) {
    return AddAt(std::move(row), GetCount());
}

CControlUI* CListUI::AddAt(std::unique_ptr<CControlUI> row, int index) {
    if (auto* header = dynamic_cast<CListHeaderUI*>(row.get())) {
        if (header_)
            CVerticalLayoutUI::Remove(header_);
        header_ = header;
        return CVerticalLayoutUI::AddAt(std::move(row), 0);
    }
    return body_->AddAt(std::move(row), index);
}

bool CListUI::Remove(CControlUI* row) {
    return body_->Remove(row);
}

void CListUI::RemoveAll() {
    body_->RemoveAll();
}

bool CListUI::SetItemIndex(CControlUI* row, int index) {
    return body_->SetItemIndex(row, index);
}

} // namespace toolkit
