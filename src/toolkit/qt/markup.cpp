#include "toolkit/qt/markup.h"

namespace toolkit::qt {

bool has_markup(const std::string& utf8) {
    return utf8.find("<a") != std::string::npos || utf8.find("<c ") != std::string::npos;
}

std::string to_rich_text(const std::string& utf8) {
    std::string out;
    int link = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (utf8.compare(at, 3, "<a>") == 0 || utf8.compare(at, 3, "<a ") == 0) {
            auto close = utf8.find('>', at);
            out += "<a href=\"" + std::to_string(link++) + "\">";
            at = close == std::string::npos ? utf8.size() : close + 1;
        } else if (utf8.compare(at, 3, "<c ") == 0) {
            auto close = utf8.find('>', at);
            std::string colour =
                utf8.substr(at + 3, close == std::string::npos ? 0 : close - at - 3);
            out += "<font color=\"" + colour + "\">";
            at = close == std::string::npos ? utf8.size() : close + 1;
        } else if (utf8.compare(at, 4, "</c>") == 0) {
            out += "</font>";
            at += 4;
        } else {
            out += utf8[at++];
        }
    }
    return out;
}

std::string to_plain_text(const std::string& utf8) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const bool tag = utf8.compare(at, 3, "<a>") == 0 || utf8.compare(at, 3, "<a ") == 0 ||
                         utf8.compare(at, 3, "<c ") == 0 || utf8.compare(at, 4, "</a>") == 0 ||
                         utf8.compare(at, 4, "</c>") == 0;
        if (!tag) {
            out += utf8[at++];
            continue;
        }
        const auto close = utf8.find('>', at);
        at = close == std::string::npos ? utf8.size() : close + 1;
    }
    return out;
}

} // namespace toolkit::qt
