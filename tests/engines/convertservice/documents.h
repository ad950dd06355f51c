#pragma once
// Documents the conversion service's tests make for themselves, and the independent readers that
// check its outputs (qpdf and poppler's tools, image headers).

#include <filesystem>
#include <string>
#include <vector>

#include "folder_names.h"
#include "page_content.h"

namespace convertservice_test {

// A text page: each line at its own position (PDF coordinates), Helvetica 14.
struct text_line {
    int x;
    int y;
    std::string text;
};
engines_test::page_content text_page(const std::vector<text_line>& lines);

// PDF whose pages each show a grey picture (no text): what a scanner makes.
void write_scanned_pdf(const std::filesystem::path& file, int pages);

// A copy of a PDF that qpdf encrypts with AES-256, user password "user", owner password "owner".
// Throws std::runtime_error when qpdf fails.
void write_locked_copy(const std::filesystem::path& pdf, const std::filesystem::path& copy);

// A PNG of w x h pixels, fully transparent except a black square in the middle.
void write_transparent_png(const std::filesystem::path& file, int w, int h);

// A JPEG of w x h pixels (gradient).
void write_jpeg(const std::filesystem::path& file, int w, int h);

// The width and height from a PNG, JPEG, BMP or TIFF file's header; {0, 0} when unknown.
struct image_size {
    int width = 0;
    int height = 0;
};
image_size read_image_size(const std::filesystem::path& file);

// The RGB colour of pixel (x, y) of an image file, decoded with MuPDF.
struct rgb {
    int r, g, b;
};
rgb pixel_at(const std::filesystem::path& image, int x, int y);

// Runs a tool from /usr/bin with arguments (no shell); its exit status, -1 when it could not run.
int run_tool(const std::string& tool, const std::vector<std::string>& args);

// pdftotext of a PDF (with a password when given); empty when it fails.
std::string pdf_text(const std::filesystem::path& pdf, const std::string& password = "");

// qpdf --check passes.
bool qpdf_check(const std::filesystem::path& pdf, const std::string& password = "");

// Page count as poppler reads it; -1 when it cannot read the file.
int poppler_pages(const std::filesystem::path& pdf, const std::string& password = "");

// `count` bytes of noise, the same for the same seed.
std::string random_bytes(std::size_t count, unsigned seed);

std::string read_bytes(const std::filesystem::path& file);

using engines_test::folder_names;

} // namespace convertservice_test
