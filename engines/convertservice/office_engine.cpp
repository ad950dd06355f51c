#include "convertservice/office_engine.h"

#include "service_link/service_codes.h"

namespace convertservice {

struct office_engine::state {};

office_engine::office_engine() = default;
office_engine::~office_engine() = default;

job_result office_engine::to_pdf(int, const std::filesystem::path&, const std::filesystem::path&,
                                 const std::vector<int>&, bool) {
    return job_result::failure(unsupported, "office documents are not converted yet");
}

job_result office_engine::page_count(int, const std::filesystem::path&) {
    return job_result::failure(PAGE_COUNT_UNREADABLE, "office documents are not read yet");
}

} // namespace convertservice
