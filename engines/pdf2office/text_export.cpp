#include "pdf2office/text_export.h"

#include <cctype>
#include <exception>
#include <new>
#include <vector>

#include "pdf2office/html_export.h"
#include "pdf2office/page_reading.h"

namespace pdf2office {
namespace {

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80) != 0;
}

// The runs' text with a superscript (a note mark, an exponent) kept apart from the word it is set
// against, so that "please" and "For" stay words of their own.
std::string plain_text(const std::vector<run>& runs) {
    std::string text;
    bool raised = false; // the text so far ends with a superscript
    for (const auto& r : runs) {
        if (r.text.empty())
            continue;
        if ((r.superscript != raised) && !text.empty() && word_char(text.back()) &&
            word_char(r.text.front()))
            text += ' ';
        text += r.text;
        raised = r.superscript;
    }
    return text;
}

std::string paragraph_line(const paragraph& p) {
    switch (p.kind) {
    case paragraph_kind::bullet_item:
        return "\u2022 " + plain_text(p.runs);
    case paragraph_kind::numbered_item:
        return std::to_string(p.level) + ". " + plain_text(p.runs);
    case paragraph_kind::heading:
    case paragraph_kind::body:
        break;
    }
    return plain_text(p.runs);
}

// A cell's paragraphs on one line.
std::string cell_line(const table_cell& cell) {
    std::string text;
    for (const auto& p : cell.paragraphs) {
        if (!text.empty())
            text += ' ';
        text += plain_text(p.runs);
    }
    return text;
}

std::string table_lines(const table& t) {
    std::string text;
    size_t next = 0; // cells are row-major, each at the row it starts in
    for (int r = 0; r < t.rows(); ++r) {
        std::string row;
        for (bool first = true; next < t.cells.size() && t.cells[next].row == r; ++next) {
            if (!first)
                row += '\t';
            first = false;
            row += cell_line(t.cells[next]);
        }
        text += row + '\n';
    }
    return text;
}

// Lines of code and list items follow each other; anything else stands apart after a blank line.
bool runs_on(const block& before, const block& b) {
    if (before.type != block::kind::paragraph || b.type != block::kind::paragraph)
        return false;
    const auto& p = before.text;
    const auto& q = b.text;
    const bool item =
        p.kind == paragraph_kind::bullet_item || p.kind == paragraph_kind::numbered_item;
    return (p.preformatted && q.preformatted) || (item && q.kind == p.kind && !q.preformatted);
}

// Rows of a running head or foot, each on a line with its pieces separated by tabs.
std::string furniture_lines(const std::vector<std::vector<text_line>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            text += (i ? "\t" : "") + plain_text(row[i].runs);
        text += '\n';
    }
    return text;
}

// A page: its running head, its blocks, its footnotes and its foot, each part after a blank line.
std::string plain_text(const std::vector<page_layout>& pages) {
    std::string out;
    for (const auto& page : pages) {
        const size_t start = out.size();
        const auto part = [&out, start](const std::string& text) {
            if (text.empty())
                return;
            if (out.size() > start)
                out += '\n';
            out += text;
        };
        part(furniture_lines(page.head));
        const block* before = nullptr;
        for (const auto& b : page.blocks) {
            if (b.type == block::kind::picture)
                continue;
            if (before && !runs_on(*before, b))
                out += '\n';
            else if (!before && out.size() > start)
                out += '\n';
            if (b.type == block::kind::table)
                out += table_lines(b.grid);
            else
                out += paragraph_line(b.text) + '\n';
            before = &b;
        }
        std::string notes;
        for (const auto& note : page.notes)
            notes += plain_text(note.runs) + '\n';
        part(notes);
        part(furniture_lines(page.foot));
        out += '\f';
    }
    return out;
}

} // namespace

int export_text(const std::filesystem::path& pdf, text_format format, const page_set& excluded,
                std::string& out, std::string& message) {
    out.clear();
    message.clear();
    try {
        std::vector<page_layout> pages;
        if (const int status =
                read_analysed_pages(pdf, editable_word_request(), excluded, pages, message))
            return status;
        out = format == text_format::html ? html_document(pages) : plain_text(pages);
        return kConverted;
    } catch (const std::bad_alloc&) {
        message = "out of memory";
    } catch (const std::exception& e) {
        message = std::string("conversion failed: ") + e.what();
    }
    out.clear();
    return kEngineFailed;
}

} // namespace pdf2office
