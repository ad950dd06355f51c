#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <xlsxwriter.h>

#include "pdf2office/cell_value.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/text_rules.h"

namespace pdf2office {
namespace {

constexpr double kWidestColumn = 60; // characters
constexpr int kLastColumn = 16383;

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
        // and page numbers say nothing in a sheet and stay out.
        for (const auto& note : p.notes)
            text_row(note);
    }

    void finish() {
        for (const auto& [col, chars] : widths_)
            worksheet_set_column(sheet_, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                 std::clamp(chars * 1.1 + 2, 8.43, kWidestColumn), nullptr);
    }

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
        const std::string text = p.text();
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
        if (one_sheet) {
            sheet_writer sheet(book, workbook_add_worksheet(book, "Sheet1"));
            for (const auto& p : pages)
                sheet.page(p);
            sheet.finish();
        } else {
            for (const auto& p : pages) {
                const std::string name = "Page " + std::to_string(p.number);
                sheet_writer sheet(book, workbook_add_worksheet(book, name.c_str()));
                sheet.page(p);
                sheet.finish();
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
