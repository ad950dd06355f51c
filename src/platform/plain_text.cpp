#include "platform/plain_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace platform {

std::string keep_letters_digits_spaces(std::string_view utf8) {
    std::string kept;
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c >= 0 && (u_isalnum(c) || u_isspace(c))) {
            kept.append(utf8.substr(static_cast<std::size_t>(start),
                                    static_cast<std::size_t>(offset - start)));
        }
    }
    return kept;
}

} // namespace platform
