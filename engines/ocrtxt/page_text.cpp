#include "ocrtxt/page_text.h"

#include <algorithm>

namespace ocrtxt {
namespace {

// The next piece continues the row when it starts right of the last one and they share at least
// half the height of the lower one.
bool continues_row(const recognition::TextLine& last, const recognition::TextLine& next) {
    const int shared = std::min(last.bottom, next.bottom) - std::max(last.top, next.top);
    const int lower = std::min(last.bottom - last.top, next.bottom - next.top);
    return next.left >= last.right && shared * 2 >= lower;
}

} // namespace

std::string page_text(const recognition::PageText& page) {
    std::string text;
    const recognition::TextLine* last = nullptr;
    for (const auto& line : page.lines) {
        if (last != nullptr)
            text += continues_row(*last, line) ? ' ' : '\n';
        text += line.text;
        last = &line;
    }
    if (!text.empty())
        text += '\n';
    return text;
}

} // namespace ocrtxt
