#include "backends/bcl_converter.h"

#include <exception>

#include "backends/pdf_page_count.h"
#include "foundation/log.h"
#include "platform/encoding.h"

namespace backends {

CBclConverter::CBclConverter(std::string source_path, std::shared_ptr<const void> item)
    : source_path_(std::move(source_path)), item_(std::move(item)) {}

CBclConverter::~CBclConverter() = default;

int CBclConverter::get_page_count() {
    try {
        if (source_path_.empty())
            return kPageCountUnreadable;
        return pdf_page_count(platform::native_path(source_path_));
    } catch (const std::exception& e) {
        log_error("[CBclConverter::get_page_count]%s", e.what());
        return kPageCountFailed;
    }
}

} // namespace backends
