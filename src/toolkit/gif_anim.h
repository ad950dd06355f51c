#pragma once
// CGifAnimUI: an animated image (the layout's "bkimage"); it plays while it is shown unless the
// program stops it.

#include "toolkit/control.h"

namespace toolkit {

class CGifAnimUI : public CControlUI {
public:
    std::string GetClass() const override { return "GifAnim"; }
    bool IsPlaying() const { return playing_ && IsReallyVisible(); }
    void PlayGif();
    void StopGif();
    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    bool playing_ = true;
};

} // namespace toolkit
