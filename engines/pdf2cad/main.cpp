// pdf2cad.exe <source PDF> <output drawing> <1 for DWG, 0 for DXF> <first page> <last page>
//
// Writes the vector content and text of the pages as an R12 DXF drawing, whole or not at all;
// README.md describes the drawing (layers by colour, pages side by side).
// Exit codes: 0 done; 1 wrong arguments; 2 the PDF cannot be read (damaged, not a PDF, password);
// 3 no page in the range; 4 DWG asked for (this build writes DXF only); 5 the output cannot be
// written; 6 the PDF engine failed.
#include <cstdio>
#include <exception>

#include "common/engine_args.h"
#include "common/whole_file.h"
#include "pdf2cad/dxf_writer.h"
#include "pdf2cad/pdf_drawing.h"

namespace {

enum exit_code {
    kDone = 0,
    kWrongArguments = 1,
    kUnreadable = 2,
    kBadRange = 3,
    kDwgUnavailable = 4,
    kCannotWrite = 5,
    kEngineFailed = 6,
};

int run(int argc, char** argv) {
    if (argc != 6)
        return kWrongArguments;
    const auto dwg = engine::parse_int(argv[3]);
    const auto first = engine::parse_int(argv[4]);
    const auto last = engine::parse_int(argv[5]);
    if (!dwg || !first || !last || (*dwg != 0 && *dwg != 1))
        return kWrongArguments;
    if (*dwg == 1) {
        std::fputs("pdf2cad: DWG output is not available on this platform (no DWG writer); "
                   "ask for DXF (format 0) instead\n",
                   stderr);
        return kDwgUnavailable;
    }
    auto result = pdf2cad::read_pdf(argv[1], *first, *last);
    switch (result.status) {
    case pdf2cad::read_status::ok:
        break;
    case pdf2cad::read_status::unreadable:
        return kUnreadable;
    case pdf2cad::read_status::bad_range:
        return kBadRange;
    case pdf2cad::read_status::failed:
        return kEngineFailed;
    }
    return engine::write_whole_file(argv[2], pdf2cad::write_dxf(result.content)) ? kDone
                                                                                 : kCannotWrite;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception&) {
        return kEngineFailed;
    }
}
