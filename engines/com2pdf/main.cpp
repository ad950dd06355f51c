// com2pdf.exe <kind: 0 Word, 1 Excel, 2 PowerPoint> <source> <output PDF> <first page>
//             <last page> [Excel only: 1 for one page per sheet, else 0]
//
// Turns an office document into a PDF with LibreOffice, whole or not at all. First and last
// page 0 and 0 mean the whole document. Exit codes: 0 done; 1 wrong arguments; 2 the document
// cannot be opened; 3 LibreOffice is missing or cannot start; 4 the PDF could not be made;
// 5 the PDF could not be written.
#include <unistd.h>

#include "com2pdf/export_options.h"
#include "com2pdf/office_export.h"
#include "common/engine_args.h"

namespace {

enum exit_code {
    kDone = 0,
    kWrongArguments = 1,
    kCannotLoad = 2,
    kNoOffice = 3,
    kCannotExport = 4,
    kCannotWrite = 5,
};

exit_code exit_for(com2pdf::export_status status) {
    switch (status) {
    case com2pdf::export_status::done:
        return kDone;
    case com2pdf::export_status::no_office:
        return kNoOffice;
    case com2pdf::export_status::cannot_load:
        return kCannotLoad;
    case com2pdf::export_status::cannot_export:
        return kCannotExport;
    case com2pdf::export_status::cannot_write:
        return kCannotWrite;
    }
    return kCannotExport;
}

exit_code run(int argc, char** argv) {
    if (argc != 6 && argc != 7)
        return kWrongArguments;
    const auto kind = engine::parse_int(argv[1]);
    const auto first = engine::parse_int(argv[4]);
    const auto last = engine::parse_int(argv[5]);
    const auto per_sheet = argc == 7 ? engine::parse_int(argv[6]) : std::optional<int>(0);
    if (!kind || *kind < 0 || *kind > 2 || !first || !last || !per_sheet || *first < 0 || *last < 0)
        return kWrongArguments;
    const bool workbook = *kind == 1; // the sixth argument means something for workbooks only
    com2pdf::export_request request;
    request.source = argv[2];
    request.output = argv[3];
    request.filter_options =
        com2pdf::pdf_filter_options(*first, *last, workbook && *per_sheet == 1);
    return exit_for(com2pdf::export_pdf(request));
}

} // namespace

int main(int argc, char** argv) {
    // The office's threads and its slow teardown are of no use once the PDF is in place.
    ::_exit(run(argc, argv));
}
