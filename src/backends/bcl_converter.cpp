#include "backends/bcl_converter.h"

#include <exception>

#include "backends/pdf_page_count.h"
#include "foundation/log.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"

namespace backends {

CBclConverter::CBclConverter(std::string source_path, std::shared_ptr<const void> item,
                             CDispatchResult* service)
    : service_(service != nullptr ? service : &CAsposeService::instance()),
      source_path_(std::move(source_path)), item_(std::move(item)) {
    service_->register_listener(this, [this](S_RPC_RESULT& result) { on_service_result(result); });
}

CBclConverter::~CBclConverter() {
    try {
        service_->unregister_listener(this);
    } catch (const std::exception& e) {
        log_error("[CBclConverter::~CBclConverter]%s", e.what());
    }
}

// The converter sends no requests, so no result is ever meant for it.
void CBclConverter::on_service_result(S_RPC_RESULT&) {}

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
