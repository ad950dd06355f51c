#pragma once
// Parts of the converter's sample pages, and a reader for members of the office packages the
// converter writes.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "page_content.h"

namespace pdf2office_test {

// Draws a ruled table between the tops 300 and 360 from x 72 to 372: a header row of "Region",
// which spans two columns, and "Total" (Helvetica-Bold), then two rows of three cells.
void ruled_table(engines_test::page_content& page,
                 const std::array<std::array<std::string, 3>, 2>& rows);

// Writes slides of 362 x 272 points (a beamer talk's size), one for each text: a blue title bar,
// a small picture in the corner, a title in the bar and the text below it. Throws
// std::runtime_error when the file cannot be written.
void write_slides(const std::filesystem::path& pdf, const std::vector<std::string>& texts);

// Writes one slide of 362 x 272 points drawing `content`, with Helvetica as /F1. Throws
// std::runtime_error when the file cannot be written.
void write_slide(const std::filesystem::path& pdf, const std::string& content);

// A shape of a slide's XML ("p:sp", "p:pic"): where it stands, in points, and its XML.
struct placed_shape {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string xml;
};
std::vector<placed_shape> placed_shapes(const std::string& slide, const std::string& element);

// One member of a zip archive ("" when missing); the names of all members.
std::string zip_member(const std::filesystem::path& archive, const std::string& name);
std::vector<std::string> zip_names(const std::filesystem::path& archive);

// Occurrences of needle in text.
size_t count_of(const std::string& text, const std::string& needle);

} // namespace pdf2office_test
