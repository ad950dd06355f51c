// pdf2office-cli <input.pdf> <output> <format code: 7 doc, 8 docx, 9 xls, 10 xlsx, 12 pptx>
//                <1 easy to edit / one worksheet, 0 keep layout / a worksheet per page>
//                [excluded page numbers, comma separated]
//
// pdf2office-cli --dump <input.pdf> lists the lines, rules and blocks found on each page.
//
// Prints the failure's message on standard error; exits with 0 on success, 2 for wrong arguments
// and otherwise with the library's status made positive (1 password, 2 damaged, ...).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

#include "pdf2office/layout_dump.h"
#include "pdf2office/pdf2office.h"

namespace {

bool parse_pages(const std::string& text, pdf2office::page_set& pages) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        char* stop = nullptr;
        const long page = std::strtol(text.c_str() + at, &stop, 10);
        if (stop != text.c_str() + end || page < 1)
            return false;
        pages.insert(static_cast<int>(page));
        at = end + 1;
    }
    return true;
}

int run(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--dump") {
        std::fputs(pdf2office::dump_layout(argv[2]).c_str(), stdout);
        return 0;
    }
    if (argc < 5 || argc > 6)
        return 2;
    const int code = std::atoi(argv[3]);
    const std::string easy = argv[4];
    pdf2office::page_set excluded;
    if ((easy != "0" && easy != "1") || (argc == 6 && !parse_pages(argv[5], excluded)))
        return 2;
    std::string message;
    const int status = pdf2office::convert_pdf_to_office(
        argv[1], argv[2], static_cast<pdf2office::office_format>(code), easy == "1", excluded,
        message);
    if (status != 0)
        std::fprintf(stderr, "%s\n", message.c_str());
    return status < 0 ? -status : status;
}

} // namespace

int main(int argc, char** argv) {
    int status = 6;
    try {
        status = run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // LibreOfficeKit's threads outlive the end of main after a DOC or XLS output: running the
    // static destructors under them corrupts the heap now and then, so leave at once.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
