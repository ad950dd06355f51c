#include "foundation/text.h"

#include "platform/encoding.h"

namespace utility {

std::string gbk_to_utf8(std::string_view gbk) {
    return platform::gbk_to_utf8(gbk);
}
std::string utf8_to_gbk(std::string_view utf8) {
    return platform::utf8_to_gbk(utf8);
}
std::wstring gbk_to_wide(std::string_view gbk) {
    return platform::gbk_to_wide(gbk);
}
std::string wide_to_gbk(std::wstring_view wide) {
    return platform::wide_to_gbk(wide);
}

std::string trim_spaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace utility
