#pragma once
// Word, Excel and PowerPoint documents to PDF and their page counts, through LibreOfficeKit in
// this worker process: one office instance per worker, started by the first office job and kept
// warm for the next ones.
//
// One thread. Never throws.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convertservice/job_result.h"

namespace convertservice {

class office_engine {
public:
    office_engine();
    ~office_engine();
    office_engine(const office_engine&) = delete;
    office_engine& operator=(const office_engine&) = delete;

    // `pages`: for Word the first and last page of the range (when given); `one_page`: Excel
    // sheets each fitted on one page.
    job_result to_pdf(int kind, const std::filesystem::path& input,
                      const std::filesystem::path& output, const std::vector<int>& pages,
                      bool one_page);

    // Whether the office started.
    bool ready() const;

    // The page count of the PDF export (value), PAGE_COUNT_PASSWORD or PAGE_COUNT_UNREADABLE.
    job_result page_count(int kind, const std::filesystem::path& input);

private:
    job_result export_pdf(const std::filesystem::path& input, const std::filesystem::path& pdf,
                          const std::string& filter_options);

    struct state;
    std::unique_ptr<state> state_;
};

} // namespace convertservice
