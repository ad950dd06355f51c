#pragma once
// What the PDF tools page asks of the conversion service, as one small interface: the program
// passes the process-wide controller (AsposePdfToolsService), tests a recording stand-in that
// answers through a result dispatcher of its own.
//
// Threads: every call may be made from any thread and returns at once (the task id; 0 when no
// task was made). Results reach the owner's listener on the dispatcher's thread, one at a time.

#include <string>
#include <vector>

#include "service_link/dispatch_result.h"
#include "service_link/service_messages.h"

class CAsposeService;

namespace jobs {

class PdfToolsService {
public:
    virtual ~PdfToolsService() = default;

    // The dispatcher that delivers this service's results (listeners register here).
    virtual CDispatchResult& dispatcher() = 0;
    virtual bool is_ready() const = 0;
    virtual int pdf_page_count(const std::string& path, int item_index, const void* owner) = 0;
    virtual int pdf_operation(int operation, const std::string& input, const std::string& output,
                              const std::vector<int>& excluded_pages,
                              const s_pdf_tool_options& options, int item_index,
                              const void* owner) = 0;
    virtual int pdf_merge(int operation, const std::vector<std::string>& inputs,
                          const std::string& output,
                          const std::vector<std::vector<int>>& excluded_pages, int item_index,
                          const void* owner) = 0;
    virtual void cancel_rpc_task(int task_id) = 0;
    virtual void cancel_rpc_tasks_of_item(int item_index) = 0;
};

// The service controller behind the interface; it must outlive the adapter.
class AsposePdfToolsService final : public PdfToolsService {
public:
    explicit AsposePdfToolsService(CAsposeService& service) : service_(service) {}

    CDispatchResult& dispatcher() override;
    bool is_ready() const override;
    int pdf_page_count(const std::string& path, int item_index, const void* owner) override;
    int pdf_operation(int operation, const std::string& input, const std::string& output,
                      const std::vector<int>& excluded_pages, const s_pdf_tool_options& options,
                      int item_index, const void* owner) override;
    int pdf_merge(int operation, const std::vector<std::string>& inputs, const std::string& output,
                  const std::vector<std::vector<int>>& excluded_pages, int item_index,
                  const void* owner) override;
    void cancel_rpc_task(int task_id) override;
    void cancel_rpc_tasks_of_item(int item_index) override;

private:
    CAsposeService& service_;
};

} // namespace jobs
