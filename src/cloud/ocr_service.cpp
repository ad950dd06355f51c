#include "cloud/ocr_service.h"

#include <exception>
#include <filesystem>

#include "cloud/ocr_requests.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/install_settings.h"
#include "foundation/log.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"

namespace {

constexpr int kImageToJpeg = 111;
constexpr int kPdfToJpegPages = 110;
constexpr int kExcelFuncId = 2;

// The page JPEGs named by the rendering result "a,b,c,": empty pieces name nothing.
std::vector<std::string> page_images(const std::string& folder, const std::string& names) {
    std::vector<std::string> pages;
    std::size_t from = 0;
    while (from <= names.size()) {
        auto comma = names.find(',', from);
        if (comma == std::string::npos)
            comma = names.size();
        if (comma > from)
            pages.push_back(folder + names.substr(from, comma - from) + ".jpg");
        from = comma + 1;
    }
    return pages;
}

// The service sends nothing back for a request about a missing file, so such a job would wait
// for ever: it fails as the service would have failed it.
bool source_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(platform::native_path(path), error);
}

} // namespace

COcrService::COcrService() : COcrService(CAsposeService::instance(), utility::program_dir()) {}

COcrService::COcrService(CAsposeService& service, std::string helper_dir)
    : stop_flag(std::make_shared<std::atomic<bool>>(false)), service_(service),
      helper_dir_(std::move(helper_dir)) {
    service_.register_listener(this, [this](S_RPC_RESULT& result) { on_service_result(result); });
}

COcrService::~COcrService() {
    service_.unregister_listener(this);
}

void COcrService::on_service_result(const S_RPC_RESULT& result) {
    if (result.bCancelled) {
        *stop_flag = true;
    } else if (result.iKind == kFinalResult &&
               (result.iFuncID == kImageToJpeg || result.iFuncID == kPdfToJpegPages)) {
        service_ok_ = result.iReturnValue == 0;
        if (result.iFuncID == kPdfToJpegPages)
            service_message_ = result.strMsg;
    }
    done_event_.set();
}

int COcrService::wait_service(int task_id) {
    if (task_id == 0)
        return -1;
    done_event_.wait();
    if (stopped())
        return -1;
    return service_ok_ ? 0 : -2;
}

int COcrService::image_to_document(const cloud::OcrImageJob& job,
                                   backends::CProcessThreadPool* local_pool) {
    try {
        if (!source_exists(job.source_path))
            return -2;
        utility::create_dir(utility::zoomdir_dir());
        const std::string jpeg = utility::zoomdir_dir() + std::to_string(job.index) + ".jpg";
        if (const int status =
                wait_service(service_.image_to_jpeg(job.source_path, jpeg, job.index, this));
            status != 0)
            return status;
        const int func_id = cloud::image_func_id(job.convtype);
        if (!foundation::install_settings().ocr_cloud)
            return run_local(func_id == kExcelFuncId, job.output_path, true, {jpeg}, job.index,
                             local_pool, -7);
        return cloud_document(cloud::image_task_body(func_id, utility::file_md5(job.source_path)),
                              {jpeg}, job.output_path, -3);
    } catch (const std::exception& e) {
        log_error("[COcrService]image job %d: %s", job.index, e.what());
        return -7;
    }
}

int COcrService::pdf_to_document(const cloud::OcrPdfJob& job, bool one_sheet,
                                 backends::CProcessThreadPool* local_pool) {
    try {
        if (!source_exists(job.source_path))
            return -2;
        const std::string folder = utility::zoomdir_dir() + std::to_string(job.index) + "/";
        utility::create_dir(folder);
        if (const int status = wait_service(service_.pdf_to_jpeg_pages(
                job.source_path, folder, job.excluded_pages, job.index, this));
            status != 0)
            return status;
        const auto pages = page_images(folder, service_message_);
        if (pages.empty())
            return -3;
        const int func_id = cloud::pdf_func_id(job.convtype);
        if (!foundation::install_settings().ocr_cloud)
            return run_local(func_id == kExcelFuncId, job.output_path, one_sheet, pages, job.index,
                             local_pool, -8);
        const auto body =
            cloud::pdf_task_body(static_cast<int>(pages.size()), job.page_begin, job.page_end,
                                 func_id, utility::file_md5(job.source_path), one_sheet);
        return cloud_document(body, pages, job.output_path, -4);
    } catch (const std::exception& e) {
        log_error("[COcrService]PDF job %d: %s", job.index, e.what());
        return -8;
    }
}
