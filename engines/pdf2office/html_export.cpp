/*
 * Renders laid-out pages as one self-contained HTML document: a fixed stylesheet head, a div for
 * each page, then the closing tags. A page with a background image is written as a slide, whose
 * lines, paragraphs, table cells and notes are each absolutely placed over that image. Other pages
 * flow as headings, paragraphs, lists, preformatted text, tables and images, between a header and
 * footer, with notes in an aside. page_writer keeps one list or pre element open across
 * consecutive blocks of the same kind. Images are embedded as base64 PNG data URLs, and text
 * passes through xml_escape.
 */
#include "pdf2office/html_export.h"

#include <algorithm>
#include <cstdio>

#include "pdf2office/xml_text.h"

namespace pdf2office {
namespace {

// div.slide>* makes every child of a slide absolute, which the left/top styles from placed() rely
// on. span.gap separates the pieces of a head or foot row, and the ruled class gives tables their
// cell borders.
constexpr const char* kHead = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<style>\n"
                              "body{background-color:slategray}\n"
                              "div.page{background-color:white;margin:1em auto;padding:36pt;"
                              "box-sizing:border-box;box-shadow:1px 1px 8px -2px black}\n"
                              "p,h1,h2,h3,h4,h5,h6,ul,ol{margin:0 0 0.6em}\n"
                              "pre{margin:0 0 0.6em;white-space:pre-wrap}\n"
                              "table{border-collapse:collapse;margin:0 0 0.6em}\n"
                              "td{vertical-align:top;padding:1pt 4pt}\n"
                              "table.ruled td{border:1px solid black}\n"
                              "img{max-width:100%;height:auto}\n"
                              "header,footer,aside.notes{color:dimgray;font-size:smaller}\n"
                              "aside.notes{border-top:1px solid silver;margin-top:1em}\n"
                              "span.gap{display:inline-block;width:2em}\n"
                              "div.slide{position:relative;padding:0;background-size:100% 100%;"
                              "background-repeat:no-repeat}\n"
                              "div.slide>*{position:absolute;margin:0}\n"
                              "</style>\n</head>\n<body>\n";

// One decimal place in points: 12.345 becomes "12.3pt".
std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1fpt", value);
    return text;
}

// A font name as a CSS family: only characters that cannot end the quoted name or the style.
std::string family(const run& r) {
    std::string name;
    for (char c : r.font)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == ' ' || c == '-' || c == '_')
            name += c;
    // For example, "Helvetica-Bold" gives "'Helvetica-Bold',sans-serif". A monospace run takes
    // monospace whatever its name, and a name that filters to nothing gives the generic family
    // alone.
    const bool sans = name.find("Sans") != std::string::npos ||
                      name.find("Arial") != std::string::npos ||
                      name.find("Helvetica") != std::string::npos;
    const char* generic = r.monospace ? "monospace" : sans ? "sans-serif" : "serif";
    return name.empty() ? generic : "'" + name + "'," + generic;
}

// The font size is clamped to 1..4000 pt. A colour is written only when its low 24 bits are not
// all zero, so black runs take the page's text colour. The wrappers nest as sup, b, i, span.
std::string run_html(const run& r) {
    std::string html = "<span style=\"font-family:" + family(r) +
                       ";font-size:" + points(std::clamp(r.size, 1.0, 4000.0));
    if ((r.color & 0xFFFFFFu) != 0)
        html += ";color:#" + hex_color(r.color);
    html += "\">" + xml_escape(r.text) + "</span>";
    if (r.italic)
        html = "<i>" + html + "</i>";
    if (r.bold)
        html = "<b>" + html + "</b>";
    if (r.superscript) // the span keeps the size it is drawn at
        html = "<sup>" + html + "</sup>";
    return html;
}

std::string runs_html(const std::vector<run>& runs) {
    std::string html;
    for (const auto& r : runs)
        html += run_html(r);
    return html;
}

// Left alignment writes no attribute and relies on the browser's default.
std::string align_attribute(alignment align) {
    switch (align) {
    case alignment::center:
        return " style=\"text-align:center\"";
    case alignment::right:
        return " style=\"text-align:right\"";
    case alignment::left:
        break;
    }
    return {};
}

// Writes one page's blocks; lists and code runs are opened and closed as the kinds change.
class page_writer {
public:
    explicit page_writer(std::string& out) : out_(out) {}
    ~page_writer() { close(); }
    page_writer(const page_writer&) = delete;
    page_writer& operator=(const page_writer&) = delete;

    // Tables and pictures first close any open list or pre, so they never land inside one.
    void add(const block& b) {
        switch (b.type) {
        case block::kind::paragraph:
            paragraph_html(b.text);
            break;
        case block::kind::table:
            close();
            table_html(b.grid);
            break;
        case block::kind::picture:
            close();
            picture_html(b.image);
            break;
        }
    }

private:
    enum class open_kind { none, bullets, numbers, code };

    // An open element of the same kind stays open, but a numbered item at level 1 always starts a
    // new list. The item's level becomes the list's start, at least 1. For example, levels 1, 2,
    // 3, 1 give two lists, each with start="1". A list whose first item has level 4 gets
    // start="4".
    void open(open_kind kind, const paragraph& p) {
        if (kind == open_ && !(kind == open_kind::numbers && p.level == 1))
            return;
        close();
        open_ = kind;
        if (kind == open_kind::bullets)
            out_ += "<ul>\n";
        else if (kind == open_kind::numbers)
            out_ += "<ol start=\"" + std::to_string(std::max(p.level, 1)) + "\">\n";
        else if (kind == open_kind::code)
            out_ += "<pre>";
    }

    void close() {
        if (open_ == open_kind::bullets)
            out_ += "</ul>\n";
        else if (open_ == open_kind::numbers)
            out_ += "</ol>\n";
        else if (open_ == open_kind::code)
            out_ += "</pre>\n";
        open_ = open_kind::none;
    }

    // Consecutive preformatted paragraphs share one pre, joined by newlines: lines a, b, c give
    // "<pre>a\nb\nc". The closing tag comes from close().
    void paragraph_html(const paragraph& p) {
        if (p.preformatted) {
            const bool first = open_ != open_kind::code;
            open(open_kind::code, p);
            out_ += (first ? "" : "\n") + runs_html(p.runs);
            return;
        }
        switch (p.kind) {
        case paragraph_kind::bullet_item:
        case paragraph_kind::numbered_item:
            open(p.kind == paragraph_kind::bullet_item ? open_kind::bullets : open_kind::numbers,
                 p);
            out_ += "<li>" + runs_html(p.runs) + "</li>\n";
            return;
        case paragraph_kind::heading: {
            close();
            // Levels outside 1..6 are clamped: 0 gives h1, and 9 gives h6.
            const std::string tag = "h" + std::to_string(std::clamp(p.level, 1, 6));
            out_ +=
                "<" + tag + align_attribute(p.align) + ">" + runs_html(p.runs) + "</" + tag + ">\n";
            return;
        }
        case paragraph_kind::body:
            close();
            out_ += "<p" + align_attribute(p.align) + ">" + runs_html(p.runs) + "</p>\n";
            return;
        }
    }

    // next moves through the cells once. Each row takes the cells whose row equals it, so a row
    // where no cell starts becomes an empty tr, and the row_span of cells above covers it. A
    // cell's paragraphs are joined with <br>.
    void table_html(const table& t) {
        out_ += t.ruled ? "<table class=\"ruled\">\n" : "<table>\n";
        size_t next = 0; // cells are row-major, each at the row it starts in
        for (int r = 0; r < t.rows(); ++r) {
            out_ += "<tr>";
            for (; next < t.cells.size() && t.cells[next].row == r; ++next) {
                const auto& c = t.cells[next];
                out_ += "<td";
                if (c.row_span > 1)
                    out_ += " rowspan=\"" + std::to_string(c.row_span) + "\"";
                if (c.col_span > 1)
                    out_ += " colspan=\"" + std::to_string(c.col_span) + "\"";
                out_ += ">";
                for (size_t i = 0; i < c.paragraphs.size(); ++i)
                    out_ += (i ? "<br>" : "") + runs_html(c.paragraphs[i].runs);
                out_ += "</td>";
            }
            out_ += "</tr>\n";
        }
        out_ += "</table>\n";
    }

    // A picture with no PNG bytes writes nothing. The width is fixed in points, and the
    // stylesheet's height:auto keeps the image's proportions.
    void picture_html(const picture& image) {
        if (image.png.empty())
            return;
        out_ += "<p><img alt=\"\" style=\"width:" + points(image.area.width()) +
                "\" src=\"data:image/png;base64," + base64(image.png) + "\"></p>\n";
    }

    std::string& out_;
    open_kind open_ = open_kind::none;
};

// A running head or foot: a line for each row, its pieces apart.
void furniture_html(const std::vector<std::vector<text_line>>& rows, const char* tag,
                    std::string& out) {
    // With no rows, no empty header or footer element is written.
    if (rows.empty())
        return;
    out += std::string("<") + tag + ">\n";
    for (const auto& row : rows) {
        out += "<p>";
        for (size_t i = 0; i < row.size(); ++i)
            out += (i ? "<span class=\"gap\"></span>" : "") + runs_html(row[i].runs);
        out += "</p>\n";
    }
    out += std::string("</") + tag + ">\n";
}

} // namespace

// Uses the standard alphabet and = padding. Each 3 bytes become 4 digits, and the reserve is
// exact: 4 bytes give 8 characters. A final 2 bytes "Ma" give "TWE="; a single final byte gives
// two digits and "==".
std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        out += two ? kDigits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

namespace {

// A piece of a slide's text at its place, a little wider than on the page: the browser's font may
// set it longer.
std::string placed(const box& at, double size) {
    return " style=\"left:" + points(at.x0) + ";top:" + points(at.y0) +
           ";width:" + points(at.width() * 1.15 + size) + "\"";
}

// Flowing pages get these marks from ul and ol, but slides place each paragraph alone, so the
// bullet or the level as a number is written into the text.
std::string marked(const paragraph& p) {
    if (p.kind == paragraph_kind::bullet_item)
        return "\u2022 ";
    if (p.kind == paragraph_kind::numbered_item)
        return std::to_string(p.level) + ". ";
    return {};
}

// A slide: its decorations and pictures are one picture behind the text, and each block stands at
// its place over it, in reading order (text drawn light on a dark bar stays readable).
void slide_html(const page_layout& page, std::string& out) {
    // The slide's height is fixed, not a minimum, because every child is absolutely placed and
    // adds nothing to the flow. Heads, blocks, notes and feet are written in that order, so where
    // boxes overlap, the later one is drawn above.
    out += "<div id=\"page" + std::to_string(page.number) +
           "\" class=\"page slide\" style=\"width:" + points(page.width) +
           ";height:" + points(page.height) + ";background-image:url(data:image/png;base64," +
           base64(page.background_png) + ")\">\n";
    const auto line = [&out](const text_line& l) {
        out += "<p" + placed(l.area, l.size) + ">" + runs_html(l.runs) + "</p>\n";
    };
    for (const auto& row : page.head)
        for (const auto& l : row)
            line(l);
    for (const auto& b : page.blocks) {
        if (b.type == block::kind::paragraph) {
            const auto& p = b.text;
            const std::string tag = p.kind == paragraph_kind::heading
                                        ? "h" + std::to_string(std::clamp(p.level, 1, 6))
                                        : "p";
            out += "<" + tag + placed(p.area, p.size) + ">" + xml_escape(marked(p)) +
                   runs_html(p.runs) + "</" + tag + ">\n";
        } else if (b.type == block::kind::table) {
            for (const auto& c : b.grid.cells) {
                // The cell's box spans from its first edges to the edges after its spans. Each end
                // index is clamped to cols() or rows(), so a span reaching past the grid stops at
                // that index.
                const box at{b.grid.col_edges[c.col], b.grid.row_edges[c.row],
                             b.grid.col_edges[std::min(c.col + c.col_span, b.grid.cols())],
                             b.grid.row_edges[std::min(c.row + c.row_span, b.grid.rows())]};
                out += "<p" + placed(at, 0) + ">";
                for (size_t i = 0; i < c.paragraphs.size(); ++i)
                    out += (i ? "<br>" : "") + runs_html(c.paragraphs[i].runs);
                out += "</p>\n";
            }
        }
    }
    for (const auto& note : page.notes)
        out += "<p" + placed(note.area, note.size) + ">" + runs_html(note.runs) + "</p>\n";
    for (const auto& row : page.foot)
        for (const auto& l : row)
            line(l);
    out += "</div>\n";
}

} // namespace

// The choice between slide and flowing page depends only on whether background_png is empty.
// Flowing pages use min-height, so content longer than the page stretches its div.
std::string html_document(const std::vector<page_layout>& pages) {
    std::string out = kHead;
    for (const auto& page : pages) {
        if (!page.background_png.empty()) {
            slide_html(page, out);
            continue;
        }
        out += "<div id=\"page" + std::to_string(page.number) +
               "\" class=\"page\" style=\"width:" + points(page.width) +
               ";min-height:" + points(page.height) + "\">\n";
        furniture_html(page.head, "header", out);
        {
            // The inner scope makes the writer's destructor close any open list or pre before the
            // notes and footer are written.
            page_writer writer(out);
            for (const auto& b : page.blocks)
                writer.add(b);
        }
        if (!page.notes.empty()) {
            out += "<aside class=\"notes\">\n";
            for (const auto& note : page.notes)
                out += "<p>" + runs_html(note.runs) + "</p>\n";
            out += "</aside>\n";
        }
        furniture_html(page.foot, "footer", out);
        out += "</div>\n";
    }
    return out + "</body>\n</html>\n";
}

} // namespace pdf2office
