#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "pdf2office/continued_tables.h"
#include "pdf2office/docx_parts.h"
#include "pdf2office/flow_frame.h"
#include "pdf2office/frame_order.h"
#include "pdf2office/office_fonts.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/page_furniture.h"
#include "pdf2office/pdf_reader.h"
#include "pdf2office/relationships_xml.h"
#include "pdf2office/ruled_tables.h"
#include "pdf2office/running_band.h"
#include "pdf2office/slide_text_fit.h"
#include "pdf2office/text_fitting.h"
#include "pdf2office/text_rules.h"
#include "pdf2office/turned_line.h"
#include "pdf2office/xml_text.h"
#include "pdf2office/zip_writer.h"

namespace pdf2office {
namespace {

constexpr double kTwips = 20;            // per point
constexpr double kEmu = 12700;           // per point
constexpr double kMargin = 56.7;         // points (2 cm) around flowing text
constexpr double kSuperscriptSize = 1.5; // a superscript's size named, to the size it is drawn at

// Slides keep their text close to the edges, as they were designed.
double slide_margin(const page_layout& p) {
    return 0.04 * std::min(p.width, p.height);
}

std::string twips(double points) {
    return whole(points * kTwips);
}

std::string emu(double points) {
    return whole(points * kEmu);
}

// A drawing at (x, y) from the page's top-left corner, with nothing wrapping around it; behind
// the text or in front of it. Later anchors with a greater height lie on top.
std::string page_anchor(double x, double y, double w, double h, bool behind, int height,
                        const std::string& graphic) {
    return std::string("<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
                       "simplePos=\"0\" relativeHeight=\"") +
           std::to_string(height) + "\" behindDoc=\"" + (behind ? "1" : "0") +
           "\" locked=\"1\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" "
           "y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>" +
           emu(x) +
           "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>" +
           emu(y) + "</wp:posOffset></wp:positionV><wp:extent cx=\"" + emu(w) + "\" cy=\"" +
           emu(h) + "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/>" +
           graphic + "</wp:anchor></w:drawing>";
}

bool has_cjk(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0xE0 && is_cjk(first_char(text.substr(i, 4))))
            return true;
    return false;
}

// Cell margins come on top of the PDF's column widths, so text keeps its lines.
constexpr double kCellMargin = 2.8; // points, each side

double column_width(const table& t, int col, int span) {
    const int last = std::min(col + span, t.cols());
    return t.col_edges[last] - t.col_edges[col] + 2 * kCellMargin * (last - col);
}

// Empty cells have no say.
bool bold_row(const table& t, int row) {
    bool any = false;
    for (const auto& cell : t.cells) {
        if (cell.row != row || !cell.has_runs())
            continue;
        if (!cell.bold())
            return false;
        any = true;
    }
    return any;
}

// A footnote reference in a run's text: the marker byte and the note's number. The byte cannot
// come from a PDF's text, as XML has no room for it.
constexpr char kNoteRef = '\x1F';
// Around a section's columns in the body, until the section's properties are known.
constexpr char kSection = '\x1E';

class document_builder {
public:
    document_builder(bool keep_layout, const flow_frame& frame)
        : keep_layout_(keep_layout), frame_(frame) {}

    void page(const page_layout& p, bool first) {
        if (keep_layout_) {
            positioned_page(p, first);
            return;
        }
        // The flow breaks the page only where the PDF's page ended well before its foot.
        const bool ends_early = last_bottom_ < frame_.text_bottom(p.height) -
                                                   0.25 * (p.height - frame_.top - frame_.bottom);
        // It breaks where the PDF's page began, too, when this page's text and the one before it
        // (from the top of its own page) fit a Word page, so the pages stay aligned.
        const bool fits = flow_fits(p);
        const bool aligned = fits && last_fits_;
        const bool page_break = first || p.continues ? false : ends_early || aligned;
        flowing_page(p, page_break, first);
        last_fits_ = fits && (first || page_break);
        last_bottom_ = landscape(p.width, p.height) ? 0 : content_bottom(p);
    }

    std::string document(const page_layout& first_page) const;
    std::string relationships() const;
    std::string footnotes() const;
    // The Word header or footer from the pages' running heads or feet; empty without any.
    std::string furniture_part(const std::vector<page_layout>& pages, bool head) const;
    bool has_notes() const { return !notes_.empty(); }
    // Header and footer parts 1 for all pages, parts 2 (when first_page) for the first.
    void set_furniture(bool header, bool footer, bool first_page) {
        header_ = header;
        footer_ = footer;
        title_page_ = first_page;
    }
    const std::vector<std::pair<std::string, std::string>>& media() const { return media_; }
    const std::vector<int>& list_starts() const { return list_starts_; }

private:
    void flowing_page(const page_layout& p, bool page_break, bool first);
    // Whether the page's blocks, set one under the other as the flow sets them, fit one Word
    // page: paragraphs take their lines at their pitch, more lines where the office font runs
    // longer than the column. Side-by-side columns and slides never count as fitting.
    bool flow_fits(const page_layout& p);
    void positioned_page(const page_layout& p, bool first);
    void slide_page(const page_layout& p, bool first);
    void slide_paragraph(const paragraph& p, const page_layout& page);
    void slide_line(const text_line& line, bool centred);
    void slide_frame(double x, double top, double width, double pitch, alignment align,
                     const std::vector<run>& runs, double room, const std::string& list);
    // left and width: the column the paragraph flows in, in page points.
    void flowing_paragraph(paragraph p, bool page_break, double left, double width);
    void end_section(const std::string& cols);
    void side_note(const paragraph& p, double anchor_top);
    bool refer_note(const paragraph& note, std::vector<block>& blocks);
    void table_xml(const table& t);
    std::string cell_spacing(const table& t, const table_cell& cell, const paragraph& p) const;
    void picture_xml(const picture& image, bool page_break, double max_width);
    // fit: run properties condensing keep-layout lines (text_fitting.h)
    std::string runs_xml(const std::vector<run>& runs, const std::string& fit = {}) const;
    std::string drawing(const std::string& rel, double w, double h, bool behind);
    std::string turned_line_xml(const text_line& line);
    std::string add_media(const std::string& png);
    std::string list_props(const paragraph& p);

    bool keep_layout_;
    flow_frame frame_;
    double last_bottom_ = 0;    // lowest text on the page before; 0 after a slide or at the start
    bool last_fits_ = false;    // the page before began a Word page and its text fits on it
    double prev_baseline_ = -1; // last baseline written on this page; -1 at its top
    double prev_bottom_ = -1;   // bottom of the last block written on this page
    std::vector<std::string> notes_; // footnotes' paragraphs, numbered from 2 up
    std::string open_cols_;          // columns of the section being written; empty for one
    bool in_slide_ = false;          // a slide keeps its fonts: its text is fitted to them
    bool header_ = false, footer_ = false, title_page_ = false;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> media_; // part name, bytes
    std::vector<int> list_starts_;
    bool in_numbered_list_ = false;
    int drawings_ = 0;
    std::unique_ptr<text_measure> measure_; // for keep-layout lines, made on the first page
};

std::string document_builder::runs_xml(const std::vector<run>& runs, const std::string& fit) const {
    std::string xml;
    for (const auto& r : runs) {
        if (r.text.empty())
            continue;
        if (r.text.front() == kNoteRef) {
            xml += "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference "
                   "w:id=\"" +
                   r.text.substr(1) + "\"/></w:r>";
            continue;
        }
        xml += "<w:r><w:rPr>";
        if (!r.font.empty()) {
            // Editable text names a font the reader has; the page's own for CJK glyphs.
            const auto font = xml_escape(keep_layout_ || in_slide_ ? r.font : office_font(r));
            xml += "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"";
            if (has_cjk(r.text)) // otherwise the document's East Asian default applies
                xml += " w:eastAsia=\"" + xml_escape(r.font) + "\"";
            xml += "/>";
        }
        if (r.bold)
            xml += "<w:b/>";
        if (r.italic)
            xml += "<w:i/>";
        if (r.color != 0)
            xml += "<w:color w:val=\"" + hex_color(r.color) + "\"/>";
        xml += fit;
        // The word processor draws a superscript at about two thirds of the size it names.
        const double size = r.superscript ? r.size * kSuperscriptSize : r.size;
        if (r.superscript)
            xml += "<w:vertAlign w:val=\"superscript\"/>";
        if (size > 0)
            xml += "<w:sz w:val=\"" + whole(size * 2) + "\"/><w:szCs w:val=\"" + whole(size * 2) +
                   "\"/>";
        xml += "</w:rPr>";
        size_t at = 0;
        while (at <= r.text.size()) {
            const size_t tab = std::min(r.text.find('\t', at), r.text.size());
            if (tab > at)
                xml += "<w:t xml:space=\"preserve\">" + xml_escape(r.text.substr(at, tab - at)) +
                       "</w:t>";
            if (tab < r.text.size())
                xml += "<w:tab/>";
            at = tab + 1;
        }
        xml += "</w:r>";
    }
    return xml;
}

std::string document_builder::add_media(const std::string& png) {
    const std::string rel = "rIdImg" + std::to_string(media_.size() + 1);
    media_.emplace_back("media/image" + std::to_string(media_.size() + 1) + ".png", png);
    return rel;
}

std::string document_builder::drawing(const std::string& rel, double w, double h, bool behind) {
    const std::string id = std::to_string(++drawings_);
    const std::string extent = "<wp:extent cx=\"" + emu(w) + "\" cy=\"" + emu(h) + "\"/>";
    const std::string graphic =
        "<wp:docPr id=\"" + id + "\" name=\"Picture " + id +
        "\"/><wp:cNvGraphicFramePr/><a:graphic "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
        "<pic:cNvPr id=\"" +
        id + "\" name=\"image" + id +
        ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rel +
        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
        "y=\"0\"/><a:ext cx=\"" +
        emu(w) + "\" cy=\"" + emu(h) +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
        "</a:graphicData></a:graphic>";
    if (!behind)
        return "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">" + extent +
               graphic + "</wp:inline></w:drawing>";
    return page_anchor(0, 0, w, h, true, 0, graphic);
}

// A line set at an angle: a text box turned about its centre, in front of the page picture.
std::string document_builder::turned_line_xml(const text_line& line) {
    const double size = std::max(1.0, line.size);
    const double slack = (line.upright.width() * 0.15) + size; // as for frames: fonts differ
    const box at = turned_box(line, slack, size * 1.2);
    // Text running straight up or down the page is written as Word writes it, as vertical text
    // in a level box: Writer shows that, where it shows a turned box's text level.
    const char* vert = "horz";
    double rot = line.angle, box_w = at.width(), box_h = at.height();
    if (const double turn = clockwise(line.angle); std::fabs(std::fabs(turn - 180) - 90) < 1) {
        vert = turn < 180 ? "vert" : "vert270";
        rot = 0;
        std::swap(box_w, box_h);
    }
    const int id = ++drawings_;
    const std::string name = std::to_string(id);
    const std::string shape =
        "<wp:docPr id=\"" + name + "\" name=\"Text Box " + name +
        "\"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
        "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm rot=\"" +
        drawing_rotation(rot) + "\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + emu(box_w) +
        "\" cy=\"" + emu(box_h) +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln>"
        "<a:noFill/></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:pPr><w:spacing "
        "w:before=\"0\" w:after=\"0\" w:line=\"" +
        twips(size * 1.15) + "\" w:lineRule=\"exact\"/></w:pPr>" + runs_xml(line.runs) +
        "</w:p></w:txbxContent></wps:txbx><wps:bodyPr rot=\"0\" vert=\"" + vert +
        "\" wrap=\"none\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"ctr\"><a:noAutofit/>"
        "</wps:bodyPr></wps:wsp></a:graphicData></a:graphic>";
    return "<w:r>" +
           page_anchor(at.cx() - (box_w / 2), at.cy() - (box_h / 2), box_w, box_h, false, id,
                       shape) +
           "</w:r>";
}

std::string document_builder::list_props(const paragraph& p) {
    if (p.kind == paragraph_kind::bullet_item) {
        in_numbered_list_ = false;
        return "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
               "w:val=\"1\"/></w:numPr>";
    }
    if (p.kind == paragraph_kind::numbered_item) {
        if (!in_numbered_list_ || p.level == 1)
            list_starts_.push_back(p.level);
        in_numbered_list_ = true;
        return "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
               "w:val=\"" +
               std::to_string(list_starts_.size() + 1) + "\"/></w:numPr>";
    }
    in_numbered_list_ = false;
    if (p.kind == paragraph_kind::heading)
        return "<w:pStyle w:val=\"Heading" + std::to_string(std::clamp(p.level, 1, 3)) + "\"/>";
    return {};
}

void document_builder::picture_xml(const picture& image, bool page_break, double max_width) {
    double w = image.area.width(), h = image.area.height();
    if (w > max_width) {
        h *= max_width / w;
        w = max_width;
    }
    body_ += "<w:p>";
    if (page_break)
        body_ += "<w:pPr><w:pageBreakBefore/></w:pPr>";
    body_ += "<w:r>" + drawing(add_media(image.png), w, h, false) + "</w:r></w:p>";
}

// Lines as far apart as in the PDF, whatever the office font's own line height: the pages then
// hold as many lines as the PDF's. Only where no run is taller than the paragraph's text, which an
// exact height would cut.
bool exact_pitch(const paragraph& p, double line) {
    if (line < 1.1 * p.size) // tighter than the office fonts' own lines: those would be cut
        return false;
    for (const auto& r : p.runs)
        if (r.size > p.size * 1.05)
            return false;
    return true;
}

// A cell's lines as far apart as its paragraph's, and no further than its rows hold them: the
// office font's own line (CJK fonts' are nearly one and a half sizes) made every row taller.
std::string document_builder::cell_spacing(const table& t, const table_cell& cell,
                                           const paragraph& p) const {
    const size_t top = static_cast<size_t>(std::clamp(cell.row, 0, t.rows()));
    const size_t end = static_cast<size_t>(std::clamp(cell.row + cell.row_span, 0, t.rows()));
    int lines = 0;
    for (const auto& each : cell.paragraphs)
        lines += std::max(1, each.line_count);
    const double room = (t.row_edges[end] - t.row_edges[top]) / std::max(1, lines);
    const double size = p.size > 0 ? p.size : 10;
    const double line = std::min(p.pitch > 0 ? p.pitch : frame_.pitch * size, room);
    return "<w:spacing w:after=\"0\" w:line=\"" + twips(line) + "\" w:lineRule=\"" +
           (exact_pitch(p, line) ? "exact" : "atLeast") + "\"/>";
}

void document_builder::table_xml(const table& t) {
    in_numbered_list_ = false;
    body_ += "<w:tbl><w:tblPr><w:tblStyle w:val=\"";
    body_ += t.ruled ? "TableGrid" : "TableNormal";
    body_ += "\"/><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr>"
             "<w:tblGrid>";
    for (int c = 0; c < t.cols(); ++c)
        body_ += "<w:gridCol w:w=\"" + twips(column_width(t, c, 1)) + "\"/>";
    body_ += "</w:tblGrid>";
    for (int r = 0; r < t.rows(); ++r) {
        body_ += "<w:tr>";
        if (r < t.header_rows || (r == 0 && bold_row(t, 0))) // repeats on every page
            body_ += "<w:trPr><w:tblHeader/></w:trPr>";
        for (int c = 0; c < t.cols();) {
            const int index = cell_at(t, r, c);
            const table_cell* cell = index >= 0 ? &t.cells[static_cast<size_t>(index)] : nullptr;
            const int span = cell ? cell->col_span : 1;
            const double width = column_width(t, c, span);
            body_ += "<w:tc><w:tcPr><w:tcW w:w=\"" + twips(width) + "\" w:type=\"dxa\"/>";
            if (span > 1)
                body_ += "<w:gridSpan w:val=\"" + std::to_string(span) + "\"/>";
            if (cell && cell->row_span > 1)
                body_ += cell->row == r ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
            body_ += "</w:tcPr>";
            if (cell && cell->row == r && !cell->paragraphs.empty()) {
                for (const auto& p : cell->paragraphs)
                    body_ += "<w:p><w:pPr>" + cell_spacing(t, *cell, p) + "</w:pPr>" +
                             runs_xml(p.runs) + "</w:p>";
            } else {
                // An empty cell's paragraph no taller than its row: the document's default
                // paragraph (its size, its space after) would make the row taller.
                const auto row = static_cast<size_t>(r);
                const double height = std::max(1.0, t.row_edges[row + 1] - t.row_edges[row]);
                body_ += "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"" +
                         twips(std::min(height, 12.0)) + "\" w:lineRule=\"exact\"/></w:pPr></w:p>";
            }
            body_ += "</w:tc>";
            c += span;
        }
        body_ += "</w:tr>";
    }
    body_ += "</w:tbl>";
}

// A slide: its decorations as one picture behind the text, and each paragraph in a frame where
// it stands on the slide, so that the text sits where the background expects it whatever the
// fonts' heights (flowing, a navigation bar's pieces side by side would stack and push the title
// off its band). A frame holds editable text, wrapped to its width. Tables flow in their place.
void document_builder::slide_page(const page_layout& p, bool first) {
    const double margin = slide_margin(p);
    body_ += "<w:p><w:pPr>";
    if (!first)
        body_ += "<w:pageBreakBefore/>";
    body_ += "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr>";
    if (!p.background_png.empty())
        body_ += "<w:r>" + drawing(add_media(p.background_png), p.width, p.height, true) + "</w:r>";
    body_ += "</w:p>";
    double flow = margin + 1; // where the flow stands: under the picture's paragraph
    // A paragraph that takes in another text's place is set line by line; a centred one keeps
    // the slide's line ends (slide_text_fit.h).
    const auto apart = lines_apart(p, false);
    for (size_t k = 0; k < p.blocks.size(); ++k) {
        const auto& b = p.blocks[k];
        if (b.type == block::kind::paragraph && !apart[k].empty()) {
            for (size_t l : apart[k])
                slide_line(p.lines[l], false);
        } else if (const auto centred = b.type == block::kind::paragraph ? centred_lines(p, b.text)
                                                                         : std::vector<size_t>{};
                   !centred.empty()) {
            for (size_t l : centred)
                slide_line(p.lines[l], true);
        } else if (b.type == block::kind::table) {
            const box at = b.area();
            body_ += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" +
                     twips(std::max(1.0, at.y0 - flow)) + "\" w:lineRule=\"exact\"/></w:pPr></w:p>";
            table_xml(b.grid);
            flow = std::max(flow, at.y1);
        } else if (b.type == block::kind::paragraph) {
            slide_paragraph(b.text, p);
        } // pictures are in the background
    }
    // Frames hang on the next ordinary paragraph; this one keeps them on their own page.
    body_ +=
        "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr></w:p>";
}

void document_builder::slide_paragraph(const paragraph& p, const page_layout& page) {
    const double size = p.size > 0 ? p.size : 10;
    // Lines as far apart as on the slide (a raised note mark may make the step look smaller).
    const double pitch = p.line_count > 1 && p.pitch >= size ? p.pitch : size * 1.15;
    const double top = (p.first_baseline > 0 ? p.first_baseline : p.area.y1) - (size * 0.9);
    // Condensed by as much as the lines need together, so a paragraph breaks about where the
    // slide breaks it.
    double room = 0;
    for (const auto& line : page.lines)
        if (!line.turned() && line.area.cx() > p.area.x0 && line.area.cx() < p.area.x1 &&
            line.area.cy() > p.area.y0 && line.area.cy() < p.area.y1)
            room += line.area.width();
    slide_frame(p.area.x0, top, std::min(p.area.width() * 1.1 + size, page.width - p.area.x0),
                pitch, p.align, p.runs, room > 0 ? room : p.area.width(), list_props(p));
}

void document_builder::slide_line(const text_line& line, bool centred) {
    const double size = std::max(1.0, line.size);
    const double width = line.area.width() * 1.1 + size;
    const double x = centred ? line.area.cx() - (width / 2) : line.area.x0;
    slide_frame(std::max(0.0, x), line.baseline - (size * 0.9), width, size * 1.15,
                centred ? alignment::center : alignment::left, line.runs, line.area.width(), {});
}

// A frame at its place on the slide (room a little wider than the text, for a wider office font),
// its text condensed where the office font would need more than `room` points: a title stays one
// line, a label beside a figure stays in its place.
void document_builder::slide_frame(double x, double top, double width, double pitch,
                                   alignment align, const std::vector<run>& runs, double room,
                                   const std::string& list) {
    body_ += "<w:p><w:pPr>" + list + "<w:framePr w:w=\"" + twips(width) +
             "\" w:wrap=\"none\" w:hAnchor=\"page\" w:vAnchor=\"page\" w:x=\"" + twips(x) +
             "\" w:y=\"" + twips(std::max(0.0, top)) +
             "\"/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" + twips(pitch) +
             "\" w:lineRule=\"exact\"/>";
    if (align != alignment::left)
        body_ +=
            align == alignment::center ? "<w:jc w:val=\"center\"/>" : "<w:jc w:val=\"right\"/>";
    body_ += "</w:pPr>";
    if (!measure_)
        measure_ = std::make_unique<text_measure>();
    const line_fit fit = fit_line(runs, room, *measure_);
    body_ += runs_xml(fitted_runs(runs, fit), fit_properties(fit)) + "</w:p>";
}

// The leader dots of a contents entry become a tab to a right tab stop with a dot leader, so the
// page number stays at the right edge whatever font the reader has.
bool leader_to_tab(std::vector<run>& runs) {
    std::string text;
    for (const auto& r : runs)
        text += r.text;
    if (!has_leader(text))
        return false;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    size_t number = end;
    while (number > 0 && text[number - 1] != ' ' && text[number - 1] != '.')
        --number;
    if (number == end || end - number > 6)
        return false;
    size_t from = number;
    int dots = 0;
    while (from > 0 && (text[from - 1] == '.' || text[from - 1] == ' ')) {
        dots += text[from - 1] == '.';
        --from;
    }
    if (dots < 4)
        return false;
    // Cut [from, number) out of the runs and put a tab there.
    size_t offset = 0;
    bool tabbed = false;
    for (auto& r : runs) {
        const size_t a = std::clamp(from, offset, offset + r.text.size()) - offset;
        const size_t b = std::clamp(number, offset, offset + r.text.size()) - offset;
        offset += r.text.size();
        if (a == b)
            continue;
        r.text.replace(a, b - a, tabbed ? "" : "\t");
        tabbed = true;
    }
    return true;
}

// The run that carries the note's mark in the page's text (set smaller than its paragraph)
// becomes a reference to a Word footnote holding the note.
bool document_builder::refer_note(const paragraph& note, std::vector<block>& blocks) {
    const std::string mark = note_mark(note);
    if (mark.empty())
        return false;
    for (auto& b : blocks) {
        if (b.type != block::kind::paragraph)
            continue;
        auto& runs = b.text.runs;
        for (size_t k = 0; k < runs.size(); ++k) {
            auto& r = runs[k];
            // The mark, and the word space after it, set smaller than the text around; a number
            // on the baseline that opens a line of text is the line's number, no reference.
            if ((k == 0 && runs.size() > 1 && !r.superscript) || !r.text.starts_with(mark) ||
                r.text.find_first_not_of(' ', mark.size()) != std::string::npos ||
                r.size >= 0.85 * std::max(b.text.size, note.size))
                continue;
            const std::string space = r.text.substr(mark.size());
            r.text = kNoteRef + std::to_string(notes_.size() + 2);
            if (!space.empty()) {
                run blank = r;
                blank.text = space;
                runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(k) + 1, blank);
            }
            auto body = note.runs;
            if (body.front().text.find_first_not_of(' ', mark.size()) == std::string::npos)
                body.erase(body.begin());
            else
                body.front().text.erase(0, mark.size());
            notes_.push_back(runs_xml(body));
            return true;
        }
    }
    return false;
}

void document_builder::flowing_paragraph(paragraph p, bool page_break, double left,
                                         double text_width) {
    const double size = p.size > 0 ? p.size : 10;
    const double line = p.pitch > 0 ? p.pitch : frame_.pitch * size;
    double before = 0;
    if (page_break)
        before = p.area.y0 - frame_.top;
    else if (prev_baseline_ >= 0 && p.first_baseline > prev_baseline_)
        before = p.first_baseline - prev_baseline_ - line;
    else if (prev_bottom_ >= 0 && p.area.y0 > prev_bottom_)
        before = p.area.y0 - prev_bottom_ - 0.2 * size;
    before = std::clamp(before, 0.0, 6 * line);
    double indent = p.area.x0 - left;
    if (indent < 0.5 * size || indent > 0.3 * text_width || p.align != alignment::left ||
        p.kind == paragraph_kind::bullet_item || p.kind == paragraph_kind::numbered_item)
        indent = 0;
    if (p.preformatted) {
        // A line of code keeps its line: closer to the margin, or smaller, where the office's
        // monospaced font is wider than the page's.
        const double needed = 0.6 * size * static_cast<double>(char_count(p.text()));
        indent = std::min(indent, std::max(0.0, text_width - needed));
        if (needed > text_width)
            for (auto& r : p.runs)
                r.size = std::floor(r.size * std::max(0.6, text_width / needed) * 2) / 2;
    }
    const bool leader = leader_to_tab(p.runs);
    body_ += "<w:p><w:pPr>" + list_props(p);
    if (page_break)
        body_ += "<w:pageBreakBefore/>";
    // A piece at the right edge after the one gap of its row (a page number): a right tab stop.
    const std::string text = p.text();
    const bool to_right = !leader && std::count(text.begin(), text.end(), '\t') == 1 &&
                          p.area.x1 > left + text_width - (2 * size);
    if (leader || to_right)
        body_ += "<w:tabs><w:tab w:val=\"right\"" + std::string(leader ? " w:leader=\"dot\"" : "") +
                 " w:pos=\"" + twips(text_width - indent - 1) + "\"/></w:tabs>";
    body_ += "<w:spacing w:before=\"" + twips(before) + "\" w:after=\"0\" w:line=\"" + twips(line) +
             "\" w:lineRule=\"" + (exact_pitch(p, line) ? "exact" : "atLeast") + "\"/>";
    if (indent > 0)
        body_ += "<w:ind w:left=\"" + twips(indent) + "\"/>";
    if (p.align != alignment::left)
        body_ +=
            p.align == alignment::center ? "<w:jc w:val=\"center\"/>" : "<w:jc w:val=\"right\"/>";
    body_ += "</w:pPr>" + runs_xml(p.runs) + "</w:p>";
    prev_baseline_ = p.last_baseline;
    prev_bottom_ = p.area.y1;
}

// A note in the margin: a frame beside the paragraph that follows, at the note's height.
void document_builder::side_note(const paragraph& p, double anchor_top) {
    const double size = p.size > 0 ? p.size : 10;
    body_ += "<w:p><w:pPr><w:framePr w:w=\"" + twips(p.area.width() + size) +
             "\" w:hSpace=\"0\" w:wrap=\"around\" w:hAnchor=\"page\" w:vAnchor=\"text\" "
             "w:x=\"" +
             twips(p.area.x0) + "\" w:y=\"" + twips(std::max(0.0, p.area.y0 - anchor_top)) +
             "\"/><w:spacing w:before=\"0\" w:after=\"0\"/>";
    if (p.align != alignment::left)
        body_ +=
            p.align == alignment::center ? "<w:jc w:val=\"center\"/>" : "<w:jc w:val=\"right\"/>";
    body_ += "</w:pPr>" + runs_xml(p.runs) + "</w:p>";
}

// A narrow paragraph beside the text frame: it goes into a frame beside the text.
bool margin_note(const block& b, double page_width, const flow_frame& frame) {
    const box at = b.area();
    return b.type == block::kind::paragraph &&
           at.width() < std::max(72.0, frame.text_width(page_width)) / 3 &&
           (at.x1 <= frame.left + 2 || at.x0 >= page_width - frame.right - 2);
}

bool document_builder::flow_fits(const page_layout& p) {
    if (landscape(p.width, p.height) || p.blocks.empty())
        return false;
    if (!measure_)
        measure_ = std::make_unique<text_measure>();
    const double width = std::max(72.0, frame_.text_width(p.width));
    double height = 0, above = -1; // the lowest edge of the blocks so far on the PDF's page
    for (const auto& b : p.blocks) {
        if (margin_note(b, p.width, frame_))
            continue;
        if (b.region != 0)
            return false;
        const box at = b.area();
        if (above >= 0)
            height += std::max(0.0, at.y0 - above);
        above = std::max(above, at.y1);
        if (b.type == block::kind::picture) {
            height += at.height() * std::min(1.0, width / std::max(1.0, at.width()));
            continue;
        }
        if (b.type != block::kind::paragraph) {
            height += at.height();
            continue;
        }
        const auto& text = b.text;
        const double size = text.size > 0 ? text.size : 10;
        const double line = text.pitch > 0 ? text.pitch : frame_.pitch * size;
        double runs_width = 0;
        for (const auto& r : text.runs) {
            run office = r;
            office.font = office_font(r);
            runs_width += measure_->width(office).value_or(0.5 * r.size * char_count(r.text));
        }
        // A word wrapped whole leaves some of each line empty.
        const double lines = text.preformatted ? 1 : std::ceil(runs_width / (0.95 * width));
        height += std::max(static_cast<double>(std::max(1, text.line_count)), lines) * line;
    }
    return height <= 0.97 * (p.height - frame_.top - frame_.bottom);
}

// The box around the blocks of one column of a region.
box column_extent(const std::vector<block>& blocks, int region, int column) {
    box at;
    bool any = false;
    for (const auto& b : blocks)
        if (b.region == region && b.column == column) {
            if (any)
                at.add(b.area());
            else
                at = b.area();
            any = true;
        }
    return at;
}

// Word's columns for a region: the PDF's column widths and gaps, scaled to the text width.
std::string columns_xml(const std::vector<block>& blocks, int region, double text_width) {
    std::vector<box> columns;
    for (int c = 0;; ++c) {
        const box at = column_extent(blocks, region, c);
        if (at.empty())
            break;
        columns.push_back(at);
    }
    if (columns.size() < 2)
        return {};
    const double scale = text_width / std::max(1.0, columns.back().x1 - columns.front().x0);
    std::string xml =
        "<w:cols w:num=\"" + std::to_string(columns.size()) + "\" w:equalWidth=\"0\">";
    for (size_t c = 0; c < columns.size(); ++c) {
        // Whole points, so the same columns on the next page compare equal.
        xml += "<w:col w:w=\"" + twips(std::round(columns[c].width() * scale)) + "\"";
        if (c + 1 < columns.size())
            xml += " w:space=\"" +
                   twips(std::round(std::max(0.0, columns[c + 1].x0 - columns[c].x1) * scale)) +
                   "\"";
        xml += "/>";
    }
    return xml + "</w:cols>";
}

// Ends the section so far: a paragraph carrying the section's properties, columns included.
// The properties are filled in when the document is put together (see document()).
void document_builder::end_section(const std::string& cols) {
    if (body_.empty())
        return;
    body_ += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
             "w:lineRule=\"exact\"/>";
    body_ += kSection + cols + kSection;
    body_ += "</w:pPr></w:p>";
}

void document_builder::flowing_page(const page_layout& p, bool page_break, bool first) {
    if (landscape(p.width, p.height) && !p.background_png.empty()) {
        in_slide_ = true;
        slide_page(p, first);
        in_slide_ = false;
        return;
    }
    prev_baseline_ = prev_bottom_ = -1;
    const double max_width = std::max(72.0, frame_.text_width(p.width));
    auto blocks = p.blocks; // note references and leaders change the runs
    std::vector<paragraph> loose_notes;
    for (const auto& note : p.notes)
        if (!refer_note(note, blocks))
            loose_notes.push_back(note);
    // Notes in the margins wait for the paragraph beside them.
    std::vector<const paragraph*> margin;
    const auto in_margin = [&](const block& b) { return margin_note(b, p.width, frame_); };
    // Side-by-side columns flow as a section of their own with as many columns.
    int region = -1, column = 0;
    double column_left = frame_.left, column_width = max_width;
    for (const auto& b : blocks) {
        if (in_margin(b)) {
            margin.push_back(&b.text);
            continue;
        }
        if (b.region != region) {
            const std::string cols = b.region != 0 ? columns_xml(blocks, b.region, max_width) : "";
            // Columns that go on from the page before with the same widths stay one section.
            if (open_cols_ != cols)
                end_section(open_cols_);
            open_cols_ = cols;
            region = b.region;
            column = 0;
        }
        if (region != 0 && b.column != column) {
            column = b.column;
            prev_baseline_ = prev_bottom_ = -1;
        }
        const box at = region != 0 ? column_extent(blocks, region, column) : box{};
        column_left = region != 0 ? at.x0 : frame_.left;
        column_width = region != 0 ? at.width() : max_width;
        if (b.type == block::kind::paragraph && !page_break) {
            while (!margin.empty() && margin.front()->area.y0 < b.text.area.y1) {
                side_note(*margin.front(), b.text.area.y0);
                margin.erase(margin.begin());
            }
        }
        switch (b.type) {
        case block::kind::paragraph:
            flowing_paragraph(b.text, page_break, column_left, column_width);
            break;
        case block::kind::picture:
            picture_xml(b.image, page_break, max_width);
            prev_baseline_ = -1;
            prev_bottom_ = b.image.area.y1;
            break;
        case block::kind::table:
            if (page_break)
                body_ += "<w:p><w:pPr><w:pageBreakBefore/><w:spacing w:after=\"0\"/></w:pPr></w:p>";
            table_xml(b.grid);
            // Word needs a paragraph between two tables, or it joins them.
            body_ += "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" "
                     "w:lineRule=\"exact\"/></w:pPr></w:p>";
            prev_baseline_ = -1;
            prev_bottom_ = b.grid.area.y1;
            break;
        }
        page_break = false;
    }
    for (const auto* note : margin)
        loose_notes.insert(loose_notes.begin(), *note);
    for (auto& note : loose_notes) {
        // Footnotes without a mark to hang on stay at the end of their page's text.
        prev_baseline_ = std::max(prev_baseline_, note.first_baseline - 2 * note.size);
        flowing_paragraph(std::move(note), page_break, frame_.left, max_width);
        page_break = false;
    }
    if (page_break) // a page without content still takes a page
        body_ += "<w:p><w:pPr><w:pageBreakBefore/></w:pPr></w:p>";
}

// Each level line in a frame at its place on the page, each line at an angle in a turned text box
// anchored there; the graphics as one picture behind them.
void document_builder::positioned_page(const page_layout& p, bool first) {
    body_ += "<w:p><w:pPr>";
    if (!first)
        body_ += "<w:pageBreakBefore/>";
    body_ += "<w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr>";
    if (!p.background_png.empty())
        body_ += "<w:r>" + drawing(add_media(p.background_png), p.width, p.height, true) + "</w:r>";
    for (const auto& line : p.lines)
        if (line.turned())
            body_ += turned_line_xml(line);
    body_ += "</w:p>";
    for (const size_t index : frame_order(p)) { // reading order: side notes split no paragraph
        const auto& line = p.lines[index];
        if (line.turned())
            continue;
        const double size = std::max(1.0, line.size);
        const double width = line.area.width() * 1.15 + size;
        // Condensed where the font standing in for the PDF's would run past the line's end.
        if (!measure_)
            measure_ = std::make_unique<text_measure>();
        const line_fit fit = fit_line(line.runs, line.area.width(), *measure_);
        body_ += "<w:p><w:pPr><w:framePr w:w=\"" + twips(width) + "\" w:h=\"" +
                 twips(line.area.height()) +
                 "\" w:hRule=\"atLeast\" w:wrap=\"none\" "
                 "w:hAnchor=\"page\" w:vAnchor=\"page\" w:x=\"" +
                 twips(line.area.x0) + "\" w:y=\"" + twips(line.baseline - size * 0.9) +
                 "\"/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" + twips(size * 1.15) +
                 "\" w:lineRule=\"exact\"/></w:pPr>" +
                 runs_xml(fitted_runs(line.runs, fit), fit_properties(fit)) + "</w:p>";
    }
    // Frames hang on the next ordinary paragraph; this one keeps them on their own page.
    body_ +=
        "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr></w:p>";
}

std::string document_builder::document(const page_layout& first_page) const {
    flow_frame m;
    m.header = m.footer = 0;
    if (keep_layout_)
        m.left = m.right = m.top = m.bottom = 0;
    else if (landscape(first_page.width, first_page.height))
        m.left = m.right = m.top = m.bottom = slide_margin(first_page);
    else
        m = frame_;
    std::string refs;
    if (header_)
        refs += "<w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>";
    if (title_page_)
        refs += "<w:headerReference w:type=\"first\" r:id=\"rIdHeader2\"/>";
    if (footer_)
        refs += "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>";
    if (title_page_)
        refs += "<w:footerReference w:type=\"first\" r:id=\"rIdFooter2\"/>";
    const std::string page = "<w:pgSz w:w=\"" + twips(first_page.width) + "\" w:h=\"" +
                             twips(first_page.height) + "\"/><w:pgMar w:top=\"" + twips(m.top) +
                             "\" w:right=\"" + twips(m.right) + "\" w:bottom=\"" + twips(m.bottom) +
                             "\" w:left=\"" + twips(m.left) + "\" w:header=\"" + twips(m.header) +
                             "\" w:footer=\"" + twips(m.footer) + "\" w:gutter=\"0\"/>";
    // Sections follow each other on the page; only the first has a page of its own first.
    bool first_section = true;
    const auto section = [&](const std::string& cols) {
        std::string xml = "<w:sectPr>" + refs;
        if (!first_section || !cols.empty())
            xml += "<w:type w:val=\"continuous\"/>";
        xml += page + cols;
        if (first_section && title_page_)
            xml += "<w:titlePg/>";
        first_section = false;
        return xml + "</w:sectPr>";
    };
    std::string body;
    for (size_t at = 0; at < body_.size();) {
        const size_t open = body_.find(kSection, at);
        if (open == std::string::npos) {
            body += body_.substr(at);
            break;
        }
        const size_t close = body_.find(kSection, open + 1);
        body += body_.substr(at, open - at) + section(body_.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
           "<w:body>" +
           body + section(open_cols_) + "</w:body></w:document>";
}

std::string document_builder::relationships() const {
    std::string inner = relationship_xml("rIdStyles", "styles", "styles.xml") +
                        relationship_xml("rIdNumbering", "numbering", "numbering.xml");
    if (header_)
        inner += relationship_xml("rIdHeader", "header", "header1.xml");
    if (footer_)
        inner += relationship_xml("rIdFooter", "footer", "footer1.xml");
    if (title_page_)
        inner += relationship_xml("rIdHeader2", "header", "header2.xml") +
                 relationship_xml("rIdFooter2", "footer", "footer2.xml");
    if (!notes_.empty())
        inner += relationship_xml("rIdFootnotes", "footnotes", "footnotes.xml");
    for (size_t i = 0; i < media_.size(); ++i)
        inner += relationship_xml("rIdImg" + std::to_string(i + 1), "image", media_[i].first);
    return relationships_xml(inner);
}

// Word's two separators, then the notes from id 2 up.
std::string document_builder::footnotes() const {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:footnotes "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:pPr><w:spacing w:after=\"0\"/>"
        "</w:pPr><w:r><w:separator/></w:r></w:p></w:footnote>"
        "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"><w:p><w:pPr><w:spacing "
        "w:after=\"0\"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>";
    for (size_t i = 0; i < notes_.size(); ++i)
        xml += "<w:footnote w:id=\"" + std::to_string(i + 2) +
               "\"><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:r><w:rPr><w:vertAlign "
               "w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r><w:r><w:t "
               "xml:space=\"preserve\"> </w:t></w:r>" +
               notes_[i] + "</w:p></w:footnote>";
    return xml + "</w:footnotes>";
}

// The pieces of the running heads (or feet) that come back on many pages, each in its place
// (left, centre, right) and page numbers as a field (running_band.h). One header serves every
// page, so a text that changes from page to page in its place (a section title) is left out.
std::string document_builder::furniture_part(const std::vector<page_layout>& pages,
                                             bool head) const {
    const auto band = shared_running_band(pages, head, [this](const page_layout& page) {
        return std::pair{frame_.left, page.width - frame_.right};
    });
    double page_width = 0;
    for (const auto& page : pages)
        if (!(head ? page.head : page.foot).empty())
            page_width = page.width;
    const auto page_field = [this](run look) {
        look.text = "1";
        return "<w:fldSimple w:instr=\" PAGE \">" + runs_xml({look}) + "</w:fldSimple>";
    };
    std::array<std::string, 3> slots;
    const auto space = [&](size_t slot, const text_line& piece) {
        if (!slots[slot].empty())
            slots[slot] += runs_xml({run{" ", piece.runs.front().font, piece.size}});
    };
    // The number stands first in the left slot, last elsewhere, as running heads set it.
    const auto add_number = [&](size_t slot) {
        if (slot != band.number_place || !band.number_piece)
            return;
        space(slot, *band.number_piece);
        slots[slot] += page_field(band.number_piece->runs.front());
    };
    add_number(0);
    for (const auto& piece : band.pieces) {
        space(piece.place, *piece.line);
        const auto field = piece.text.find(kPageField);
        if (field == std::string::npos) {
            slots[piece.place] += runs_xml(piece.line->runs);
            continue;
        }
        auto& slot = slots[piece.place];
        run look = piece.line->runs.front();
        look.text = piece.text.substr(0, field);
        if (!look.text.empty())
            slot += runs_xml({look});
        slot += page_field(look);
        look.text = piece.text.substr(field + 1);
        if (!look.text.empty())
            slot += runs_xml({look});
    }
    for (size_t slot : {size_t{1}, size_t{2}})
        add_number(slot);
    if (slots[0].empty() && slots[1].empty() && slots[2].empty())
        return {};
    // Tabs to the centre stop and the right stop.
    const std::string tab = "<w:r><w:tab/></w:r>";
    std::string content = slots[0];
    if (!slots[1].empty())
        content += tab + slots[1];
    if (!slots[2].empty())
        content += (slots[1].empty() ? tab + tab : tab) + slots[2];
    const double width = frame_.text_width(page_width);
    const char* tag = head ? "w:hdr" : "w:ftr";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + tag +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<w:p><w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"" +
           twips(width / 2) + "\"/><w:tab w:val=\"right\" w:pos=\"" + twips(width) +
           "\"/></w:tabs><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>" + content + "</w:p></" +
           tag + ">";
}

// The font and size most body text has, for the document's defaults.
std::pair<std::string, double> body_style(const std::vector<page_layout>& pages) {
    std::map<std::pair<std::string, double>, size_t> counts;
    for (const auto& page : pages)
        for (const auto& line : page.lines)
            for (const auto& r : line.runs)
                counts[{r.font, r.size}] += r.text.size();
    std::pair<std::string, double> best{"", 11};
    size_t most = 0;
    for (const auto& [style, count] : counts)
        if (count > most) {
            most = count;
            best = style;
        }
    return best;
}

// A header or footer part with nothing in it.
std::string empty_furniture(bool head) {
    const char* tag = head ? "w:hdr" : "w:ftr";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<") + tag +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p/></" +
           tag + ">";
}

} // namespace

bool write_docx(const std::vector<page_layout>& pages, bool keep_layout,
                const std::filesystem::path& file, std::string& error) {
    return write_package(
        file, "Word",
        [&](zip_writer& zip) {
            std::vector<page_layout> flow;
            if (!keep_layout) {
                flow = pages;
                join_continued_tables(flow);
            }
            const auto& source = keep_layout ? pages : flow;
            document_builder builder(keep_layout, frame_of(source));
            for (size_t i = 0; i < source.size(); ++i)
                builder.page(source[i], i == 0);
            // Parts 1 for every page; when the first page's own furniture differs (a title
            // page without the running head), parts 2 for it alone.
            std::array<std::string, 4> parts; // header1, footer1, header2, footer2
            if (!keep_layout) {
                parts[0] = builder.furniture_part(source, true);
                parts[1] = builder.furniture_part(source, false);
                const std::vector<page_layout> first{source.front()};
                parts[2] = builder.furniture_part(first, true);
                parts[3] = builder.furniture_part(first, false);
                const bool own_first = source.size() > 1 &&
                                       (!parts[0].empty() || !parts[1].empty()) &&
                                       (parts[2] != parts[0] || parts[3] != parts[1]);
                for (size_t i = 0; i < parts.size(); ++i)
                    if (!own_first && i >= 2)
                        parts[i].clear();
                    else if (own_first && parts[i].empty())
                        parts[i] = empty_furniture(i % 2 == 0);
                builder.set_furniture(!parts[0].empty(), !parts[1].empty(), own_first);
            }
            const bool notes = builder.has_notes();
            const auto [font, size] = body_style(pages);
            run body;
            body.font = font;
            const int headers = parts[2].empty() ? (parts[0].empty() ? 0 : 1) : 2;
            const int footers = parts[3].empty() ? (parts[1].empty() ? 0 : 1) : 2;
            bool ok =
                zip.add("[Content_Types].xml", docx::content_types(headers, footers, notes)) &&
                zip.add("_rels/.rels", docx::package_relationships()) &&
                zip.add("docProps/core.xml", docx::core_properties()) &&
                zip.add("docProps/app.xml", docx::app_properties("Kalpora")) &&
                zip.add("word/document.xml", builder.document(pages.front())) &&
                zip.add("word/styles.xml",
                        docx::styles(keep_layout ? font : office_font(body), size)) &&
                zip.add("word/numbering.xml", docx::numbering(builder.list_starts())) &&
                zip.add("word/_rels/document.xml.rels", builder.relationships());
            const char* names[] = {"word/header1.xml", "word/footer1.xml", "word/header2.xml",
                                   "word/footer2.xml"};
            for (size_t i = 0; i < parts.size(); ++i)
                if (!parts[i].empty())
                    ok = ok && zip.add(names[i], parts[i]);
            if (notes)
                ok = ok && zip.add("word/footnotes.xml", builder.footnotes());
            for (const auto& [name, bytes] : builder.media())
                ok = ok && zip.add("word/" + name, bytes);
            return ok;
        },
        error);
}

} // namespace pdf2office
