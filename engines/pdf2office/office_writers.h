#pragma once
// The writers of the office formats. Each writes a complete file at the given path (the caller
// gives a temporary name and renames it) and returns false with a reason when it cannot.

#include <filesystem>
#include <string>
#include <vector>

#include "pdf2office/page_model.h"

namespace pdf2office {

// Word: flowing text (paragraphs, headings, lists, tables, images, page breaks) or, with
// keep_layout, each page as a picture of its graphics under positioned text frames.
bool write_docx(const std::vector<page_layout>& pages, bool keep_layout,
                const std::filesystem::path& file, std::string& error);

// Excel: tables in cells with typed values and merged cells, other text in rows of its own;
// all pages in one worksheet or one worksheet per page.
bool write_xlsx(const std::vector<page_layout>& pages, bool one_sheet,
                const std::filesystem::path& file, std::string& error);

// PowerPoint: one slide per page at the page's size, with the page's graphics as a picture and
// the text as text boxes: one per paragraph (editable) or one per line (keep_layout).
bool write_pptx(const std::vector<page_layout>& pages, bool keep_layout,
                const std::filesystem::path& file, std::string& error);

} // namespace pdf2office
