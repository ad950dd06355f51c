#pragma once
// A PDF's pages as every writer of this library takes them: read, analysed and with their
// paragraphs classified over the whole document.

#include <filesystem>
#include <string>
#include <vector>

#include "pdf2office/page_model.h"
#include "pdf2office/pdf2office.h"
#include "pdf2office/pdf_reader.h"

namespace pdf2office {

// What the editable Word writer reads (pictures in the reading order, slides over their
// background); plain text and HTML read the same.
page_request editable_word_request();

// Opens pdf and reads every page not in excluded (1-based) with request. Returns kConverted, or
// kPasswordProtected, kDamaged (also for a page that cannot be read), kNoPages or kEngineFailed,
// with message in English. join_pages: a paragraph that runs on over a page end is read as one
// (flowing text); without it each page keeps its own text, its notes after it.
int read_analysed_pages(const std::filesystem::path& pdf, const page_request& request,
                        const page_set& excluded, std::vector<page_layout>& pages,
                        std::string& message, bool join_pages = true);

} // namespace pdf2office
