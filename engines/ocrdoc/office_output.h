#pragma once
// The document made from recognised pages, written whole or not at all: the writer builds it in
// memory, and the bytes go to the target through the engines' checked file writes (a temporary
// file beside the target, flushed to the disk, then renamed over it), so a full disk or a closed
// folder leaves no file and no piece of one.
//
// Any thread; nothing throws but std::bad_alloc.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf2office/page_model.h"

namespace ocrdoc {

enum class OutputKind { docx, xlsx, txt };

// "docx", "xlsx", "txt"; empty for any other text.
std::optional<OutputKind> parse_output_kind(std::string_view text);

enum class WriteOutcome { written, cannot_build, cannot_write };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::written;
    std::string message; // empty when written
};

// Word: flowing paragraphs, headings and tables. Excel: one worksheet for every page (one_sheet)
// or one per page. Text: the blocks in reading order, a table's cells separated by tabs, each
// page ending with a form feed.
WriteResult write_output(const std::vector<pdf2office::page_layout>& pages, OutputKind kind,
                         bool one_sheet, const std::filesystem::path& target);

// The text form of the pages, as write_output writes it.
std::string plain_text_of(const std::vector<pdf2office::page_layout>& pages);

} // namespace ocrdoc
