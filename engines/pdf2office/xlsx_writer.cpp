#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <xlsxwriter.h>

#include "pdf2office/cell_value.h"
#include "pdf2office/flow_frame.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/running_band.h"
#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kWidestColumn = 60; // characters
constexpr int kLastColumn = 16383;
constexpr size_t kLongestHeader = 255; // characters Excel takes for a header or footer, codes too

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The runs' text for a cell, which has no raised text: a superscript (a note mark, an exponent)
// set against a number stands a word apart from it, so that the mark does not change the number
// ("4" and "2018" read "42018"). Beside a word it stays where it is set, as other readers of the
// page read it ("word1").
std::string cell_text(const std::vector<run>& runs) {
    std::string text;
    bool raised = false; // the text so far ends with a superscript
    for (const auto& r : runs) {
        if (r.text.empty())
            continue;
        if (r.superscript != raised && !text.empty() && digit(text.back()) && digit(r.text.front()))
            text += ' ';
        text += r.text;
        raised = r.superscript;
    }
    return text;
}

// The print header or footer of a sheet: Excel's three sections (left, centre, right), each a
// text and, where the running head set one, the page number before or after it.
struct print_band {
    struct section {
        std::string text; // rows of the band joined by line ends
        int number = 0;   // -1: page number before the text, 1: after it
    };
    std::array<section, 3> sections;
};

// Excel's header codes: &L, &C and &R start the sections, &P is the page number (kPageField in
// a text), and an ampersand of the text is written "&&".
std::string header_code(const print_band& band) {
    static const char* const starts[] = {"&L", "&C", "&R"};
    std::string code;
    for (size_t i = 0; i < band.sections.size(); ++i) {
        const auto& s = band.sections[i];
        if (s.text.empty() && s.number == 0)
            continue;
        code += starts[i];
        if (s.number < 0)
            code += s.text.empty() ? "&P" : "&P ";
        for (char c : s.text)
            code += c == '&'          ? std::string("&&")
                    : c == kPageField ? std::string("&P")
                                      : std::string(1, c);
        if (s.number > 0)
            code += s.text.empty() ? "&P" : " &P";
    }
    return code;
}

// Shortens the longest texts, a character at a time from their ends, until the codes fit.
std::string fitted_header_code(print_band band) {
    for (std::string code = header_code(band);; code = header_code(band)) {
        if (char_count(code) <= kLongestHeader)
            return code;
        auto longest = std::max_element(
            band.sections.begin(), band.sections.end(),
            [](const auto& a, const auto& b) { return char_count(a.text) < char_count(b.text); });
        auto& text = longest->text;
        if (text.empty())
            return {};
        // A whole UTF-8 sequence, then the blanks before it.
        while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 && text.size() > 1)
            text.pop_back();
        text.pop_back();
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
    }
}

// Left and right edges of the text on the pages: their text frame, widened to the running heads
// and feet, which span it; the whole page without any.
std::pair<double, double> band_frame(const std::vector<page_layout>& pages) {
    const flow_frame frame = frame_of(pages);
    double left = 0, right = 0;
    for (const auto& page : pages)
        if (!page.blocks.empty() && right <= left) {
            left = frame.left;
            right = page.width - frame.right;
        }
    for (const auto& page : pages)
        for (const auto* rows : {&page.head, &page.foot})
            for (const auto& row : *rows)
                for (const auto& piece : row) {
                    if (right <= left) {
                        left = piece.area.x0;
                        right = piece.area.x1;
                    }
                    left = std::min(left, piece.area.x0);
                    right = std::max(right, piece.area.x1);
                }
    return {left, right};
}

// A piece of a running head in its section, and where it stands: row, then left to right.
struct placed_piece {
    size_t section = 0;
    size_t row = 0;
    double x = 0;
    std::string text;
};

void add_text(print_band& band, std::vector<placed_piece> pieces) {
    std::sort(pieces.begin(), pieces.end(), [](const placed_piece& a, const placed_piece& b) {
        return a.row != b.row ? a.row < b.row : a.x < b.x;
    });
    std::array<size_t, 3> last_row{};
    for (const auto& p : pieces) {
        auto& text = band.sections[p.section].text;
        if (!text.empty())
            text += p.row != last_row[p.section] ? "\n" : " ";
        text += p.text;
        last_row[p.section] = p.row;
    }
}

// One page's running head (or foot) as it stands, page number and all: the sheet of one page.
print_band page_band(const page_layout& page, bool head, std::pair<double, double> frame) {
    const auto [left, right] = frame;
    std::vector<placed_piece> pieces;
    const auto& rows = head ? page.head : page.foot;
    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto& line : rows[r])
            pieces.push_back({band_place(line, left, right), r, line.area.x0, line.text()});
    print_band band;
    add_text(band, std::move(pieces));
    return band;
}

// The running head (or foot) that the pages share, for a sheet of many pages (running_band.h),
// the page number before the text in the left section and after it elsewhere, as running heads
// set it.
print_band shared_band(const std::vector<page_layout>& pages, bool head,
                       std::pair<double, double> frame) {
    const auto shared =
        shared_running_band(pages, head, [frame](const page_layout&) { return frame; });
    std::vector<placed_piece> kept;
    for (const auto& piece : shared.pieces)
        kept.push_back({piece.place, piece.row, piece.line->area.x0, piece.text});
    print_band band;
    add_text(band, std::move(kept));
    if (shared.number_place != kNoPlace)
        band.sections[shared.number_place].number = shared.number_place == 0 ? -1 : 1;
    return band;
}

// The running head and foot into the sheet's print header and footer: the text a person printed
// comes out on paper again, without standing in the cells.
void set_print_bands(lxw_worksheet* sheet, const print_band& head, const print_band& foot) {
    const std::string header = fitted_header_code(head);
    const std::string footer = fitted_header_code(foot);
    if (!header.empty())
        worksheet_set_header(sheet, header.c_str());
    if (!footer.empty())
        worksheet_set_footer(sheet, footer.c_str());
}

class sheet_writer {
public:
    sheet_writer(lxw_workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}

    void page(const page_layout& p) {
        if (row_ > 0)
            ++row_; // one empty row between pages
        for (const auto& b : p.blocks) {
            if (b.type == block::kind::paragraph)
                text_row(b.text);
            else if (b.type == block::kind::table)
                table_rows(b.grid);
        }
        // Footnotes are text of the page: under its blocks, as at the page's foot. Running heads
        // and page numbers go to the print header and footer, not into cells.
        for (const auto& note : p.notes)
            text_row(note);
    }

    void finish() {
        for (const auto& [col, chars] : widths_)
            worksheet_set_column(sheet_, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                 std::clamp(chars * 1.1 + 2, 8.43, kWidestColumn), nullptr);
    }

    lxw_worksheet* sheet() const { return sheet_; }

private:
    lxw_format* format_of(const std::string& number_format, bool bold, bool heading) {
        const std::string key = number_format + (bold ? "|b" : "|") + (heading ? "h" : "");
        auto found = formats_.find(key);
        if (found != formats_.end())
            return found->second;
        lxw_format* f = workbook_add_format(book_);
        if (!number_format.empty())
            format_set_num_format(f, number_format.c_str());
        if (bold)
            format_set_bold(f);
        if (heading)
            format_set_font_size(f, 14);
        format_set_text_wrap(f);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        formats_[key] = f;
        return f;
    }

    void text_row(const paragraph& p) {
        // A list item keeps its marker as text: a cell has no numbering of its own.
        std::string text = cell_text(p.runs);
        if (!text.empty() && p.kind == paragraph_kind::numbered_item)
            text.insert(0, std::to_string(p.level) + ". ");
        else if (!text.empty() && p.kind == paragraph_kind::bullet_item)
            text.insert(0, "\u2022 ");
        if (text.empty())
            return;
        const bool heading = p.kind == paragraph_kind::heading;
        lxw_format* f = workbook_add_format(book_);
        if (heading) {
            format_set_bold(f);
            format_set_font_size(f, 14);
        }
        worksheet_write_string(sheet_, row_++, 0, text.c_str(), heading ? f : nullptr);
    }

    void write_value(lxw_row_t row, lxw_col_t col, const std::string& text, bool bold) {
        const cell_value v = parse_cell(text);
        switch (v.type) {
        case cell_value::kind::number:
        case cell_value::kind::percent:
            worksheet_write_number(sheet_, row, col, v.number, format_of(v.format(), bold, false));
            break;
        case cell_value::kind::date: {
            lxw_datetime date{v.year, v.month, v.day, 0, 0, 0};
            worksheet_write_datetime(sheet_, row, col, &date, format_of(v.format(), bold, false));
            break;
        }
        case cell_value::kind::text:
            worksheet_write_string(sheet_, row, col, text.c_str(), format_of("", bold, false));
            break;
        }
        auto& width = widths_[col];
        width = std::max(width, static_cast<double>(char_count(text)));
    }

    void table_rows(const table& t) {
        for (const auto& cell : t.cells) {
            const std::string text = cell.text();
            const auto row = static_cast<lxw_row_t>(row_ + static_cast<unsigned>(cell.row));
            const auto col = static_cast<lxw_col_t>(std::min(cell.col, kLastColumn));
            const bool bold = cell.bold();
            if (cell.row_span > 1 || cell.col_span > 1) {
                const auto last_row = static_cast<lxw_row_t>(row + cell.row_span - 1);
                const auto last_col =
                    static_cast<lxw_col_t>(std::min(cell.col + cell.col_span - 1, kLastColumn));
                worksheet_merge_range(sheet_, row, col, last_row, last_col, "",
                                      format_of("", bold, false));
            }
            if (!text.empty())
                write_value(row, col, text, bold);
        }
        row_ += static_cast<lxw_row_t>(t.rows());
    }

    lxw_workbook* book_;
    lxw_worksheet* sheet_;
    lxw_row_t row_ = 0;
    std::map<std::string, lxw_format*> formats_;
    std::map<lxw_col_t, double> widths_;
};

} // namespace

bool write_xlsx(const std::vector<page_layout>& pages, bool one_sheet,
                const std::filesystem::path& file, std::string& error) {
    lxw_workbook* book = nullptr;
    try {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        book = workbook_new_opt(file.c_str(), &options);
        if (book == nullptr) {
            error = "cannot create the Excel file";
            return false;
        }
        const auto frame = band_frame(pages);
        if (one_sheet) {
            sheet_writer sheet(book, workbook_add_worksheet(book, "Sheet1"));
            for (const auto& p : pages)
                sheet.page(p);
            sheet.finish();
            set_print_bands(sheet.sheet(), shared_band(pages, true, frame),
                            shared_band(pages, false, frame));
        } else {
            for (const auto& p : pages) {
                const std::string name = "Page " + std::to_string(p.number);
                sheet_writer sheet(book, workbook_add_worksheet(book, name.c_str()));
                sheet.page(p);
                sheet.finish();
                set_print_bands(sheet.sheet(), page_band(p, true, frame),
                                page_band(p, false, frame));
            }
        }
    } catch (const std::exception& e) {
        error = std::string("Excel writer failed: ") + e.what();
        workbook_close(book); // frees it; the partial file is removed by the caller
        return false;
    }
    errno = 0;
    if (const auto closed = workbook_close(book); closed != LXW_NO_ERROR) {
        // The library's words, and the system's reason where a file operation failed.
        const int cause = errno;
        error = std::string("cannot write the Excel file: ") + lxw_strerror(closed);
        if (cause != 0)
            error += std::string(": ") + std::strerror(cause);
        return false;
    }
    return true;
}

} // namespace pdf2office
