#include "toolkit/progress.h"

#include <algorithm>

#include "toolkit/attribute_values.h"

namespace toolkit {

void CProgressUI::SetRange(int min, int max) {
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    SetValue(value_);
}

void CProgressUI::SetValue(int value) {
    value = std::clamp(value, min_, max_);
    if (value == value_)
        return;
    value_ = value;
    Changed();
}

void CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "min")
        SetRange(detail::parse_int(value), max_);
    else if (name == "max")
        SetRange(min_, detail::parse_int(value));
    else if (name == "value")
        SetValue(detail::parse_int(value));
    else
        CLabelUI::SetAttribute(name, value);
}

} // namespace toolkit
