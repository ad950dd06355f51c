#pragma once
// The page count of one PDF job item, asked for while the conversion service is not ready yet.
//
// One converter is made per page-count job on the pool thread that runs the job and destroyed when
// the job ends. The count is read in process (see "backends/pdf_page_count.h"), so nothing is
// shared between jobs except the item.

#include <atomic>
#include <memory>
#include <string>

namespace backends {

class CBclConverter {
public:
    // Takes a job item with a GBK `source_path`; the item is kept alive while the converter lives.
    template <class Item>
    explicit CBclConverter(std::shared_ptr<Item> item)
        : CBclConverter(item ? item->source_path : std::string{},
                        std::shared_ptr<const void>(item)) {}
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
    CBclConverter(std::string source_path, std::shared_ptr<const void> item);

    std::string source_path_;
    std::shared_ptr<const void> item_;
};

} // namespace backends
