#include "convertservice/office_engine.h"

#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <system_error>
#include <unistd.h>

#include "com2pdf/export_options.h"
#include "common/office_setup.h"
#include "common/output_file.h"
#include "common/whole_file.h"
#include "convertservice/office_package.h"
#include "convertservice/output_set.h"
#include "convertservice/pdf_text.h"
#include "convertservice/pdf_tools.h"
#include "service_link/service_codes.h"

namespace convertservice {
namespace {

namespace fs = std::filesystem;

bool mentions_password(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("password") != std::string::npos;
}

std::string lower_extension(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// LibreOffice imports anything it cannot recognise as plain text, so a damaged workbook would
// "convert" into pages of noise. A file whose first bytes do not fit its extension is refused.
bool plausible(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    if (got == 0)
        return false;
    const std::string start(head, static_cast<std::size_t>(got));
    const std::string ext = lower_extension(file);
    const bool zip = start.rfind("PK\x03\x04", 0) == 0;
    const bool ole = start.rfind("\xD0\xCF\x11\xE0", 0) == 0;
    if (ext == ".docx" || ext == ".xlsx" || ext == ".pptx" || ext == ".docm" || ext == ".xlsm" ||
        ext == ".pptm" || ext == ".odt" || ext == ".ods" || ext == ".odp")
        return zip;
    if (ext == ".xls" || ext == ".ppt")
        return ole;
    if (ext == ".doc") // Word also saves RTF and HTML under this name
        return ole || start.rfind("{\\rtf", 0) == 0 || start[0] == '<';
    return true;
}

// The export's settings: the range and sheet fitting asked for, and no outline. The PDF has always
// been the pages alone, and the outline is work (a walk of every heading) for nothing.
std::string export_filter(int first_page, int last_page, bool single_page_sheets) {
    const std::string no_outline = R"("ExportBookmarks":{"type":"boolean","value":"false"})";
    auto filter = com2pdf::pdf_filter_options(first_page, last_page, single_page_sheets);
    if (filter.empty())
        return "{" + no_outline + "}";
    filter.insert(filter.size() - 1, "," + no_outline);
    return filter;
}

// The office's PDF as it is, into the job's output. Our own writes, so that a full disk is told
// as such (the office only says that it failed).
job_result copy_export(const fs::path& exported, const fs::path& partial) {
    std::ifstream in(exported, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad())
        return job_result::failure(engine_failure, "the office's PDF cannot be read back");
    engine::output_file out;
    if (!out.open(partial) || !out.write(bytes.data(), bytes.size()) || !out.close())
        return job_result::failure(output_not_writable, engine::write_failure_text(out.error()));
    return job_result::success();
}

constexpr std::string_view kScratchPrefix = "kalpora-office-";

// A worker ends without running its destructors (killed with its service, or past a time limit),
// so its scratch folder stays behind. Each new office removes the folders of workers that are gone.
void remove_scratch_of_ended_workers(const fs::path& temp) {
    std::error_code error;
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0)
            continue;
        const std::string digits = name.substr(kScratchPrefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

} // namespace

struct office_engine::state {
    lok::Office* office = nullptr; // one per process: LibreOfficeKit cannot start twice
    std::string failure;
    fs::path scratch; // this worker's folder for intermediate PDFs
};

office_engine::office_engine() : state_(std::make_unique<state>()) {
    const auto program = engine::office_program_folder();
    std::error_code error;
    if (!fs::exists(program / "soffice", error)) {
        state_->failure = "LibreOffice is not installed";
        return;
    }
    const auto profile = engine::take_office_profile("convertservice");
    state_->office = lok::lok_cpp_init(program.c_str(), engine::file_url(profile).c_str());
    if (state_->office == nullptr)
        state_->failure = "LibreOffice cannot start";
    const auto temp = fs::temp_directory_path();
    remove_scratch_of_ended_workers(temp);
    state_->scratch = temp / (std::string(kScratchPrefix) + std::to_string(::getpid()));
    fs::create_directories(state_->scratch, error);
}

bool office_engine::ready() const {
    return state_->office != nullptr;
}

office_engine::~office_engine() {
    std::error_code ignored;
    if (!state_->scratch.empty())
        fs::remove_all(state_->scratch, ignored);
    // The office is left to the end of the process: destroying LibreOfficeKit and starting it
    // again is not supported, and the worker ends with its service.
}

job_result office_engine::export_pdf(const fs::path& input, const fs::path& pdf,
                                     const std::string& filter_options) {
    if (state_->office == nullptr)
        return job_result::failure(engine_failure, state_->failure);
    std::error_code error;
    if (!fs::is_regular_file(input, error))
        return job_result::failure(input_unreadable, "the input file does not exist");
    if (!plausible(input))
        return job_result::failure(input_unreadable, "the document is damaged or empty");
    if (const auto why = oversized_package(input); !why.empty())
        return job_result::failure(too_large, why);
    std::unique_ptr<lok::Document> document(
        state_->office->documentLoad(engine::file_url(fs::absolute(input)).c_str()));
    if (!document) {
        const char* why = state_->office->getError();
        const std::string text = why != nullptr ? why : "";
        if (mentions_password(text))
            return job_result::failure(password_needed, "the document is protected by a password");
        return job_result::failure(input_unreadable, "the document cannot be opened: " + text);
    }
    const char* options = filter_options.empty() ? nullptr : filter_options.c_str();
    if (!document->saveAs(engine::file_url(pdf).c_str(), "pdf", options) ||
        fs::file_size(pdf, error) == 0 || error) {
        fs::remove(pdf, error);
        return job_result::failure(engine_failure, "LibreOffice could not make the PDF");
    }
    return job_result::success();
}

job_result office_engine::to_pdf(int kind, const fs::path& input, const fs::path& output,
                                 const std::vector<int>& pages, bool one_page) {
    // Word takes its range as the first and last page; the other kinds drop excluded pages.
    const bool word_range = kind == INPUT_WORD && !pages.empty();
    const int first = word_range ? pages.front() : 0;
    const int last = word_range && pages.size() > 1 ? pages[1] : first;
    const std::string filter = export_filter(first, last, kind == INPUT_EXCEL && one_page);
    if (!folder_writable(output))
        return job_result::failure(output_not_writable, "the output folder does not exist");
    output_set outputs;
    const auto exported = state_->scratch / "export.pdf";
    auto result = export_pdf(input, exported, filter);
    if (result.value != ok)
        return result;
    if (!word_range && !pages.empty())
        result = merge_pdfs({exported}, {pages}, outputs.add(output));
    else
        result = copy_export(exported, outputs.add(output));
    std::error_code ignored;
    fs::remove(exported, ignored);
    if (result.value != ok)
        return result;
    if (!outputs.commit())
        return job_result::failure(output_not_writable, engine::write_failure_text(errno));
    return job_result::success();
}

job_result office_engine::page_count(int, const fs::path& input) {
    const auto exported = state_->scratch / "count.pdf";
    const auto result = export_pdf(input, exported, export_filter(0, 0, false));
    if (result.value != ok)
        return {result.value == password_needed ? PAGE_COUNT_PASSWORD : PAGE_COUNT_UNREADABLE,
                result.message};
    auto count = pdf_page_count(exported);
    std::error_code ignored;
    fs::remove(exported, ignored);
    return count;
}

} // namespace convertservice
