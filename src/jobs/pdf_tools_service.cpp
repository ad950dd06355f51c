#include "jobs/pdf_tools_service.h"

#include "service_link/aspose_service.h"

namespace jobs {

CDispatchResult& AsposePdfToolsService::dispatcher() {
    return service_;
}

bool AsposePdfToolsService::is_ready() const {
    return service_.is_ready();
}

int AsposePdfToolsService::pdf_page_count(const std::string& path, int item_index,
                                          const void* owner) {
    return service_.pdf_page_count(path, item_index, owner);
}

int AsposePdfToolsService::pdf_operation(int operation, const std::string& input,
                                         const std::string& output,
                                         const std::vector<int>& excluded_pages,
                                         const s_pdf_tool_options& options, int item_index,
                                         const void* owner) {
    return service_.pdf_operation(operation, input, output, excluded_pages, options, item_index,
                                  owner);
}

int AsposePdfToolsService::pdf_merge(int operation, const std::vector<std::string>& inputs,
                                     const std::string& output,
                                     const std::vector<std::vector<int>>& excluded_pages,
                                     int item_index, const void* owner) {
    return service_.pdf_merge(operation, inputs, output, excluded_pages, item_index, owner);
}

void AsposePdfToolsService::cancel_rpc_task(int task_id) {
    service_.cancel_rpc_task(task_id);
}

void AsposePdfToolsService::cancel_rpc_tasks_of_item(int item_index) {
    service_.cancel_rpc_tasks_of_item(item_index);
}

} // namespace jobs
