#include "jobs/other2pdf_tab_service.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/session_bus.h"
#include "service_link/aspose_service.h"

namespace jobs {
namespace {

class AsposeOther2PdfService : public Other2PdfService {
public:
    explicit AsposeOther2PdfService(CAsposeService& service) : service_(service) {}

    bool is_ready() override { return service_.is_ready(); }
    int next_task_id() override { return service_.next_task_id(); }

    int office_page_count(int group, int import_format, const std::string& path,
                          int item_index) override {
        return service_.office_page_count(group, import_format, path, item_index, owner_);
    }
    int office_to_pdf(int group, int import_format, const std::string& input,
                      const std::string& output, const std::vector<int>& pages,
                      const std::string& extra_text, bool one_page, int item_index) override {
        return service_.office_to_pdf(group, import_format, input, output, pages, extra_text,
                                      one_page, item_index, owner_);
    }
    int images_to_pdf(int group, const std::vector<std::string>& images, const std::string& output,
                      bool uniform_size, int uniform_mode, bool compress, int item_index) override {
        return service_.images_to_pdf(group, images, output, uniform_size, uniform_mode, compress,
                                      item_index, owner_);
    }
    void cancel_rpc_task(int task_id) override { service_.cancel_rpc_task(task_id); }
    service_link::ListenerSubscription listen(const void* owner, rpc_callback callback) override {
        owner_ = owner;
        return service_link::ListenerSubscription(service_, owner, std::move(callback));
    }

private:
    CAsposeService& service_;
    const void* owner_ = nullptr; // set by listen(), before any call
};

bool is_executable(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

} // namespace

std::shared_ptr<Other2PdfService> aspose_other2pdf_service(CAsposeService& service) {
    return std::make_shared<AsposeOther2PdfService>(service);
}

bool office_installed() {
    if (const char* configured = std::getenv("KALPORA_LIBREOFFICE_PROGRAM");
        configured != nullptr && *configured != '\0')
        return is_executable(std::filesystem::path(configured) / "soffice");
    return is_executable("/usr/lib/libreoffice/program/soffice") ||
           !platform::find_program("soffice").empty();
}

} // namespace jobs
