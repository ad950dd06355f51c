#pragma once
// The page count of one PDF job item, asked for while the conversion service is not ready yet.
//
// One converter is made per page-count job on the pool thread that runs the job and destroyed when
// the job ends. The count is read in process (see "backends/pdf_page_count.h"), so nothing is
// shared between jobs except the item. Like every owner of service results, a converter has a
// listener with the service controller for its whole life; it sends no requests, and its
// destructor unregisters it, so a later owner at the same address never gets its callback.

#include <atomic>
#include <memory>
#include <string>

class CDispatchResult;
struct S_RPC_RESULT;

namespace backends {

class CBclConverter {
public:
    // Takes a job item with a GBK `source_path`; the item is kept alive while the converter lives.
    // `service` is the controller to register with: the process-wide one when null.
    template <class Item>
    explicit CBclConverter(std::shared_ptr<Item> item, CDispatchResult* service = nullptr)
        : CBclConverter(item ? item->source_path : std::string{}, std::shared_ptr<const void>(item),
                        service) {}
    ~CBclConverter();
    CBclConverter(const CBclConverter&) = delete;
    CBclConverter& operator=(const CBclConverter&) = delete;

    // The page count of the item's PDF: above 0; -2 when the file cannot be opened or read as a
    // PDF; -3 for any other failure. Never -1: this path does not detect passwords. Never throws.
    int get_page_count();

    // False at construction. The tab copies it into the item so that deleting the item marks the
    // count as abandoned; the tab then drops the answer.
    std::shared_ptr<std::atomic<bool>> cancel_flag = std::make_shared<std::atomic<bool>>(false);

private:
    CBclConverter(std::string source_path, std::shared_ptr<const void> item,
                  CDispatchResult* service);
    void on_service_result(S_RPC_RESULT& result);

    CDispatchResult* service_; // outlives every converter: the controller lives until exit
    std::string source_path_;
    std::shared_ptr<const void> item_;
};

} // namespace backends
