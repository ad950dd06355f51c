/*
 * Turns the excluded-pages argument into a set. Duplicates collapse and empty text gives an empty
 * set. A number without a following comma, or one below 1, rejects the whole text.
 */
#include "ocrtxt/excluded_pages.h"

#include "common/engine_args.h"

namespace ocrtxt {

std::optional<std::set<int>> parse_excluded_pages(std::string_view text) {
    std::set<int> pages;
    if (text == "null")
        return pages;
    while (!text.empty()) {
        const auto comma = text.find(',');
        if (comma == std::string_view::npos)
            return std::nullopt; // every number is followed by a comma
        const auto page = engine::parse_int(text.substr(0, comma));
        if (!page || *page < 1)
            return std::nullopt;
        pages.insert(*page);
        text.remove_prefix(comma + 1);
    }
    return pages;
}

} // namespace ocrtxt
