/*
 * Writes small test PDFs, locks them with a password and reads back their page count, all through
 * the qpdf command line. write_test_pdf builds the numbered PDF objects in memory and hands them
 * to test_support::pdf_from_objects. protect_pdf encrypts a plain file into a second path.
 * open_pdf_pages counts pages only for an existing, valid, unencrypted file and returns -1 in
 * every other case.
 */
#include "pdf_tools_documents.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/temp_dir.h"
#include "support/test_documents.h"

namespace jobs_test {

namespace fs = std::filesystem;

void write_test_pdf(const fs::path& file, int pages, bool picture) {
    // Objects 1 to 3 are the catalog, the page tree and the font. Object 4 is the image if there
    // is one. Then each page adds its content stream followed by its page object. With two pages
    // and no picture, the pages are objects 5 and 7.
    std::vector<std::string> objects; // object n is objects[n - 1]
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    // The page tree can only be written once the loop has numbered every page object, so it is
    // filled in at the end.
    objects.push_back(""); // the page tree, once the pages are known
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string image_ref;
    if (picture) {
        std::string pixels;
        // 64 pixels of 3 bytes each give the 192 bytes that an 8 by 8 DeviceRGB image with 8 bits
        // per component needs.
        for (int i = 0; i < 64; ++i)
            pixels += i % 2 ? std::string("\xC0\x20\x20", 3) : std::string("\x20\x40\xC0", 3);
        objects.push_back("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                          "/DeviceRGB /BitsPerComponent 8 /Length " +
                          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
        // The size right after the push is the image's own object number, because numbering starts
        // at 1.
        image_ref = std::to_string(objects.size()) + " 0 R";
    }
    std::string kids;
    for (int page = 1; page <= pages; ++page) {
        const bool with_picture = picture && page == 1;
        std::string content = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(page) + ") Tj ET";
        if (with_picture)
            content += "\nq 144 0 0 144 72 400 cm /Im1 Do Q";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
        const std::string resources =
            "/Resources << /Font << /F1 3 0 R >>" +
            (with_picture ? " /XObject << /Im1 " + image_ref + " >>" : std::string()) + " >>";
        // At this point objects.size() is the number of the content stream pushed just above,
        // since the page object is not yet added.
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources +
                          " /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    // Binary mode keeps the bytes exactly as written, so the declared stream lengths stay correct.
    std::ofstream(file, std::ios::binary) << test_support::pdf_from_objects(objects);
}

bool protect_pdf(const fs::path& plain, const fs::path& locked, const std::string& password) {
    // The same password serves as both the user and the owner password, with 256-bit encryption.
    return test_support::run_program({"qpdf", "--encrypt", password, password, "256", "--",
                                      plain.string(), locked.string()}) == 0;
}

int open_pdf_pages(const fs::path& pdf, const fs::path& scratch) {
    // qpdf --is-encrypted exits with 2 only for an unencrypted file, so encrypted or broken files
    // give -1 here.
    if (!fs::exists(pdf) || test_support::run_program({"qpdf", "--check", pdf.string()}) != 0 ||
        test_support::run_program({"qpdf", "--is-encrypted", pdf.string()}) != 2)
        return -1;
    const fs::path out = scratch / "npages.txt";
    if (test_support::run_program({"qpdf", "--show-npages", pdf.string()}, out) != 0)
        return -1;
    // atoi yields 0 if the file holds no leading number.
    return std::atoi(test_support::read_file(out).c_str());
}

} // namespace jobs_test
