#pragma once
// Texts: CLabelUI (one line of text) and CTextUI (text that may hold links).

#include "toolkit/control.h"

namespace toolkit {

class CLabelUI : public CControlUI {
public:
    std::string GetClass() const override { return "Label"; }
};

// A text whose links ("<a>...</a>", or "<a href>...</a>") send "link" with the link's index
// (from 0) in wparam when clicked.
class CTextUI : public CLabelUI {
public:
    std::string GetClass() const override { return "Text"; }
    int GetLinkCount() const;
    // Returns false when the text has no such link or the control is hidden or disabled.
    bool ClickLink(int index);
};

} // namespace toolkit
