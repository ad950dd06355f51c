// Word 97 and Excel 97 outputs, saved by LibreOfficeKit from the OOXML writers' files. The
// office runs in the command-line program, never in the test process.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine_runner.h"
#include "folder_names.h"
#include "pdf_writer.h"
#include "support/temp_dir.h"

namespace {

// The setting is used only when it is set and non-empty; otherwise the fixed default folder is
// used. The check is only whether "soffice" exists in that folder.
bool office_installed() {
    const char* configured = std::getenv("KALPORA_LIBREOFFICE_PROGRAM");
    const std::filesystem::path program =
        configured && *configured ? configured : "/usr/lib/libreoffice/program";
    return std::filesystem::exists(program / "soffice");
}

TEST(OldOfficeFormats, DocAndXlsAreCompoundFilesAndLeaveNoIntermediateFiles) {
    if (!office_installed())
        GTEST_SKIP() << "LibreOffice is not installed";
    test_support::temp_dir dir;
    const auto pdf = dir.path() / "input.pdf";
    engines_test::page_content page;
    page.text(72, 100, 12, "Saved by the office in the old format.");
    engines_test::write_pdf(pdf, {page});
    for (const char* format : {"7", "9"}) {
        // "7" writes out.doc and "9" writes out.xls; the CLI gets the input, the output and the
        // format.
        const auto out = dir.path() / (format == std::string("7") ? "out.doc" : "out.xls");
        ASSERT_EQ(
            engines_test::run_engine(PDF2OFFICE_CLI, {pdf.string(), out.string(), format, "1"}), 0);
        const std::string head = test_support::read_file(out).substr(0, 8);
        // Both outputs must begin with the same eight bytes. The length argument keeps the string
        // at exactly eight bytes.
        EXPECT_EQ(head, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    }
    // The folder must hold only the input and the two outputs, so any file the conversion leaves
    // behind fails the test.
    EXPECT_EQ(engines_test::folder_names(dir.path()),
              (std::vector<std::string>{"input.pdf", "out.doc", "out.xls"}));
}

} // namespace
