#include <algorithm>
#include <cmath>
#include <map>

#include "pdf2office/docx_parts.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/pdf_reader.h"
#include "pdf2office/relationships_xml.h"
#include "pdf2office/ruled_tables.h"
#include "pdf2office/text_fitting.h"
#include "pdf2office/text_rules.h"
#include "pdf2office/turned_line.h"
#include "pdf2office/xml_text.h"
#include "pdf2office/zip_writer.h"

namespace pdf2office {
namespace {

constexpr double kTwips = 20;          // per point
constexpr double kEmu = 12700;         // per point
constexpr double kMargin = 56.7;       // points (2 cm) around flowing text
constexpr double kSlideLeading = 1.25; // line pitch in sizes, as Word sets single spacing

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

class document_builder {
public:
    explicit document_builder(bool keep_layout) : keep_layout_(keep_layout) {}

    void page(const page_layout& p, bool first) {
        if (keep_layout_)
            positioned_page(p, first);
        else
            flowing_page(p, first);
    }

    std::string document(const page_layout& first_page) const;
    std::string relationships() const;
    const std::vector<std::pair<std::string, std::string>>& media() const { return media_; }
    const std::vector<int>& list_starts() const { return list_starts_; }

private:
    void flowing_page(const page_layout& p, bool first);
    void positioned_page(const page_layout& p, bool first);
    void slide_page(const page_layout& p, bool first);
    void paragraph_xml(const paragraph& p, bool page_break, double max_width);
    void table_xml(const table& t);
    void picture_xml(const picture& image, bool page_break, double max_width);
    // fit: run properties condensing keep-layout lines (text_fitting.h)
    std::string runs_xml(const std::vector<run>& runs, const std::string& fit = {}) const;
    std::string drawing(const std::string& rel, double w, double h, bool behind);
    std::string turned_line_xml(const text_line& line);
    std::string add_media(const std::string& png);
    std::string list_props(const paragraph& p);

    bool keep_layout_;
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
        xml += "<w:r><w:rPr>";
        if (!r.font.empty()) {
            const auto font = xml_escape(r.font);
            xml += "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"";
            if (has_cjk(r.text)) // otherwise the document's East Asian default applies
                xml += " w:eastAsia=\"" + font + "\"";
            xml += "/>";
        }
        if (r.bold)
            xml += "<w:b/>";
        if (r.italic)
            xml += "<w:i/>";
        if (r.color != 0)
            xml += "<w:color w:val=\"" + hex_color(r.color) + "\"/>";
        xml += fit;
        if (r.size > 0)
            xml += "<w:sz w:val=\"" + whole(r.size * 2) + "\"/><w:szCs w:val=\"" +
                   whole(r.size * 2) + "\"/>";
        xml += "</w:rPr><w:t xml:space=\"preserve\">" + xml_escape(r.text) + "</w:t></w:r>";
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

void document_builder::paragraph_xml(const paragraph& p, bool page_break, double) {
    body_ += "<w:p><w:pPr>" + list_props(p);
    if (page_break)
        body_ += "<w:pageBreakBefore/>";
    if (p.preformatted) // lines of code stay together as lines
        body_ += "<w:spacing w:before=\"0\" w:after=\"0\"/>";
    if (p.align != alignment::left)
        body_ +=
            p.align == alignment::center ? "<w:jc w:val=\"center\"/>" : "<w:jc w:val=\"right\"/>";
    body_ += "</w:pPr>" + runs_xml(p.runs) + "</w:p>";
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
        if (r == 0 && bold_row(t, 0)) // a bold first row repeats on every page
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
                    body_ += "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr>" + runs_xml(p.runs) +
                             "</w:p>";
            } else {
                body_ += "<w:p/>";
            }
            body_ += "</w:tc>";
            c += span;
        }
        body_ += "</w:tr>";
    }
    body_ += "</w:tbl>";
}

// A slide: its decorations as one picture behind the text, the text flowing over it, and the
// text made smaller where it would not fit one page, so each slide keeps a page of its own.
void document_builder::slide_page(const page_layout& p, bool first) {
    // Each block as far below the one before and as far in from the edge as on the slide, so the
    // text sits where the background expects it; all of it smaller where it would not fit.
    const double margin = slide_margin(p);
    std::vector<double> gaps;
    double below = margin, needed = 0;
    for (const auto& b : p.blocks) {
        const box at = b.area();
        gaps.push_back(std::max(0.0, at.y0 - below));
        below = std::max(below, at.y1);
        needed += gaps.back();
        if (b.type == block::kind::paragraph)
            needed += std::max(1, b.text.line_count) * b.text.size * kSlideLeading;
        else if (b.type == block::kind::table)
            needed += at.height() * kSlideLeading;
    }
    const double room = p.height - 2 * margin;
    const double scale = needed > room ? std::max(0.3, room / needed) : 1.0;
    body_ += "<w:p><w:pPr>";
    if (!first)
        body_ += "<w:pageBreakBefore/>";
    body_ += "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr>";
    if (!p.background_png.empty())
        body_ += "<w:r>" + drawing(add_media(p.background_png), p.width, p.height, true) + "</w:r>";
    body_ += "</w:p>";
    const double text_width = p.width - 2 * margin;
    for (size_t i = 0; i < p.blocks.size(); ++i) {
        const auto& b = p.blocks[i];
        const double gap = gaps[i] * scale;
        if (b.type == block::kind::table) {
            body_ += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" +
                     twips(std::max(1.0, gap)) + "\" w:lineRule=\"exact\"/></w:pPr></w:p>";
            table_xml(b.grid);
            continue;
        }
        if (b.type != block::kind::paragraph)
            continue; // pictures are in the background
        auto runs = b.text.runs;
        for (auto& r : runs)
            r.size = std::round(r.size * scale * 2) / 2;
        // The indent leaves the paragraph at least its own width, with room for a wider font.
        const double indent = std::clamp(b.text.area.x0 - margin, 0.0,
                                         std::max(0.0, text_width - b.text.area.width() * 1.3));
        body_ += "<w:p><w:pPr>" + list_props(b.text) + "<w:spacing w:before=\"" + twips(gap) +
                 "\" w:after=\"0\"/>";
        if (b.text.align == alignment::left)
            body_ += "<w:ind w:left=\"" + twips(indent) + "\"/>";
        else
            body_ += b.text.align == alignment::center ? "<w:jc w:val=\"center\"/>"
                                                       : "<w:jc w:val=\"right\"/>";
        body_ += "</w:pPr>" + runs_xml(runs) + "</w:p>";
    }
}

void document_builder::flowing_page(const page_layout& p, bool first) {
    if (landscape(p.width, p.height) && !p.background_png.empty()) {
        slide_page(p, first);
        return;
    }
    const double max_width = std::max(72.0, p.width - 2 * kMargin);
    bool page_break = !first && !p.continues;
    for (const auto& b : p.blocks) {
        switch (b.type) {
        case block::kind::paragraph:
            paragraph_xml(b.text, page_break, max_width);
            break;
        case block::kind::picture:
            picture_xml(b.image, page_break, max_width);
            break;
        case block::kind::table:
            if (page_break)
                body_ += "<w:p><w:pPr><w:pageBreakBefore/><w:spacing w:after=\"0\"/></w:pPr></w:p>";
            table_xml(b.grid);
            // Word needs a paragraph between two tables, or it joins them.
            body_ += "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>";
            break;
        }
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
    for (const auto& line : p.lines) {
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
    const double margin = keep_layout_ ? 0
                          : landscape(first_page.width, first_page.height)
                              ? slide_margin(first_page)
                              : kMargin;
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
           "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
           "<w:body>" +
           body_ + "<w:sectPr><w:pgSz w:w=\"" + twips(first_page.width) + "\" w:h=\"" +
           twips(first_page.height) + "\"/><w:pgMar w:top=\"" + twips(margin) + "\" w:right=\"" +
           twips(margin) + "\" w:bottom=\"" + twips(margin) + "\" w:left=\"" + twips(margin) +
           "\" w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

std::string document_builder::relationships() const {
    std::string inner = relationship_xml("rIdStyles", "styles", "styles.xml") +
                        relationship_xml("rIdNumbering", "numbering", "numbering.xml");
    for (size_t i = 0; i < media_.size(); ++i)
        inner += relationship_xml("rIdImg" + std::to_string(i + 1), "image", media_[i].first);
    return relationships_xml(inner);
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

} // namespace

bool write_docx(const std::vector<page_layout>& pages, bool keep_layout,
                const std::filesystem::path& file, std::string& error) {
    return write_package(
        file, "Word",
        [&](zip_writer& zip) {
            document_builder builder(keep_layout);
            for (size_t i = 0; i < pages.size(); ++i)
                builder.page(pages[i], i == 0);
            const auto [font, size] = body_style(pages);
            bool ok = zip.add("[Content_Types].xml", docx::content_types()) &&
                      zip.add("_rels/.rels", docx::package_relationships()) &&
                      zip.add("docProps/core.xml", docx::core_properties()) &&
                      zip.add("docProps/app.xml", docx::app_properties("Kalpora")) &&
                      zip.add("word/document.xml", builder.document(pages.front())) &&
                      zip.add("word/styles.xml", docx::styles(font, size)) &&
                      zip.add("word/numbering.xml", docx::numbering(builder.list_starts())) &&
                      zip.add("word/_rels/document.xml.rels", builder.relationships());
            for (const auto& [name, bytes] : builder.media())
                ok = ok && zip.add("word/" + name, bytes);
            return ok;
        },
        error);
}

} // namespace pdf2office
