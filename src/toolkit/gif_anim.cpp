#include "toolkit/gif_anim.h"

#include "toolkit/attribute_values.h"

namespace toolkit {

void CGifAnimUI::PlayGif() {
    if (!playing_) {
        playing_ = true;
        Changed();
    }
}

void CGifAnimUI::StopGif() {
    if (playing_) {
        playing_ = false;
        Changed();
    }
}

void CGifAnimUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "autoplay")
        playing_ = detail::parse_bool(value);
    else
        CControlUI::SetAttribute(name, value);
}

} // namespace toolkit
