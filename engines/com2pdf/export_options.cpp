#include "com2pdf/export_options.h"

#include <cstdio>

namespace com2pdf {
std::string pdf_filter_options(int first_page, int last_page, bool single_page_sheets) {
    std::string members;
    if (first_page != 0 || last_page != 0) {
        const int first = first_page < 1 ? 1 : first_page;
        const std::string range = last_page < first
                                      ? std::to_string(first) + "-"
                                      : std::to_string(first) + "-" + std::to_string(last_page);
        members += R"("PageRange":{"type":"string","value":")" + range + R"("})";
    }
    if (single_page_sheets) {
        if (!members.empty())
            members += ',';
        members += R"("SinglePageSheets":{"type":"boolean","value":"true"})";
    }
    return members.empty() ? std::string{} : "{" + members + "}";
}

} // namespace com2pdf
