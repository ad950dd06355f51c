#pragma once
// PDF to plain text and HTML from the same reading as the editable Word file: each page's
// paragraphs, tables and pictures in the reading order the page analysis finds (column by column,
// whatever gaps the columns share), joined across columns and pages and classified into
// headings and list items as for Word.
//
// Plain text: UTF-8; a paragraph is one line, followed by a blank line; list items and lines of
// code keep to one line each without blank lines between them; a table row is one line with its
// cells separated by tabs; pictures leave no trace; each page ends with a form feed.
// HTML: one UTF-8 document; each page is a <div id="pageN"> (N the PDF's page number) as wide as
// the page, holding headings, paragraphs, lists, code (<pre>), tables and the pictures as PNG
// data inside the file, with the runs' fonts, sizes, weights and colours.
//
// Calls are independent and may run on several threads at once. Never throws.

#include <filesystem>
#include <string>

#include "pdf2office/pdf2office.h"

namespace pdf2office {

enum class text_format { plain, html };

// Reads the pages of pdf not in excluded (1-based) and puts the whole output in out. Returns
// kConverted, or kPasswordProtected, kDamaged (also for a page that cannot be read), kNoPages or
// kEngineFailed (an allocation failure says "out of memory") with message in English.
int export_text(const std::filesystem::path& pdf, text_format format, const page_set& excluded,
                std::string& out, std::string& message);

} // namespace pdf2office
