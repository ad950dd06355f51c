#include <algorithm>
#include <cmath>

#include "pdf2office/docx_parts.h"
#include "pdf2office/office_fonts.h"
#include "pdf2office/office_writers.h"
#include "pdf2office/pptx_parts.h"
#include "pdf2office/relationships_xml.h"
#include "pdf2office/slide_text_fit.h"
#include "pdf2office/turned_line.h"
#include "pdf2office/xml_text.h"
#include "pdf2office/zip_writer.h"

namespace pdf2office {
namespace {

constexpr double kEmu = 12700; // per point

std::string emu(double points) {
    return whole(points * kEmu);
}

std::string run_xml(const run& r, double scale) {
    // The office draws a raised run (baseline 30%) at about two thirds of the size it names.
    const double named = r.superscript ? r.size * 1.5 : r.size;
    const std::string size = whole(std::clamp(named * scale, 1.0, 4000.0) * 100);
    std::string xml =
        "<a:r><a:rPr lang=\"en-US\" sz=\"" + size + "\" b=\"" + (r.bold ? "1" : "0") + "\" i=\"" +
        (r.italic ? "1" : "0") + "\"" + (r.superscript ? " baseline=\"30000\"" : "") +
        " dirty=\"0\"><a:solidFill><a:srgbClr val=\"" + hex_color(r.color) + "\"/></a:solidFill>";
    if (!r.font.empty()) {
        const auto font = xml_escape(r.font);
        xml += "<a:latin typeface=\"" + font + "\"/><a:ea typeface=\"" + font + "\"/>";
    }
    return xml + "</a:rPr><a:t>" + xml_escape(r.text) + "</a:t></a:r>";
}

// How the paragraphs of one text box are set: their alignment, the scale of their type sizes and
// their line spacing in points (0: the font's own).
struct paragraph_look {
    alignment align = alignment::left;
    double scale = 1;
    double pitch = 0;
};

std::string paragraph_properties(const paragraph_look& look) {
    if (look.align == alignment::left && look.pitch <= 0)
        return {};
    std::string xml = "<a:pPr";
    if (look.align != alignment::left)
        xml += look.align == alignment::center ? " algn=\"ctr\"" : " algn=\"r\"";
    if (look.pitch <= 0)
        return xml + "/>";
    return xml + "><a:lnSpc><a:spcPts val=\"" + whole(std::clamp(look.pitch, 1.0, 1584.0) * 100) +
           "\"/></a:lnSpc></a:pPr>";
}

class slide_builder {
public:
    explicit slide_builder(int first_id) : next_id_(first_id) {}

    void picture(const std::string& rel, const box& at) {
        const std::string id = std::to_string(next_id_++);
        shapes_ += "<p:pic><p:nvPicPr><p:cNvPr id=\"" + id + "\" name=\"Picture " + id +
                   "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/>"
                   "</p:nvPicPr><p:blipFill><a:blip r:embed=\"" +
                   rel + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" +
                   frame(at) + "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    }

    // One text box; wrap lets editing reflow the paragraphs, no wrap keeps each line whole.
    // A turned box (angle in degrees clockwise, 0 for level) turns about its centre.
    void text_box(const box& at, const std::vector<std::vector<run>>& paragraphs, bool wrap,
                  double angle = 0, const paragraph_look& look = {}) {
        const std::string id = std::to_string(next_id_++);
        shapes_ += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"TextBox " + id +
                   "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" +
                   (angle == 0 ? frame(at) : turned_frame(at, angle)) +
                   "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>"
                   "<p:txBody><a:bodyPr wrap=\"" +
                   (wrap ? "square" : "none") +
                   "\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" rtlCol=\"0\"><a:noAutofit/>"
                   "</a:bodyPr><a:lstStyle/>";
        for (const auto& runs : paragraphs) {
            shapes_ += "<a:p>" + paragraph_properties(look);
            for (const auto& r : runs)
                if (!r.text.empty())
                    shapes_ += run_xml(r, look.scale);
            shapes_ += "</a:p>";
        }
        shapes_ += "</p:txBody></p:sp>";
    }

    std::string xml() const {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
               "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
               "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld>"
               "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
               "</p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" "
               "cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm>"
               "</p:grpSpPr>" +
               shapes_ +
               "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
               "</p:sld>";
    }

private:
    static std::string frame(const box& at) {
        return "<a:xfrm><a:off x=\"" + emu(std::max(0.0, at.x0)) + "\" y=\"" +
               emu(std::max(0.0, at.y0)) + "\"/><a:ext cx=\"" + emu(std::max(1.0, at.width())) +
               "\" cy=\"" + emu(std::max(1.0, at.height())) + "\"/></a:xfrm>";
    }

    // Unclamped: a turned box may start off the slide while its text lies on it.
    static std::string turned_frame(const box& at, double angle) {
        return "<a:xfrm rot=\"" + drawing_rotation(angle) + "\"><a:off x=\"" + emu(at.x0) +
               "\" y=\"" + emu(at.y0) + "\"/><a:ext cx=\"" + emu(at.width()) + "\" cy=\"" +
               emu(at.height()) + "\"/></a:xfrm>";
    }

    int next_id_;
    std::string shapes_;
};

// Text boxes a little wider than the PDF's text: a substituted font may run longer.
box widened(box b, double size) {
    b.x1 += b.width() * 0.06 + size;
    return b;
}

// List items keep their marker as text: a text box has no numbering of its own here.
std::vector<run> with_marker(const paragraph& p) {
    auto runs = p.runs;
    if (runs.empty() ||
        (p.kind != paragraph_kind::bullet_item && p.kind != paragraph_kind::numbered_item))
        return runs;
    const std::string marker =
        p.kind == paragraph_kind::bullet_item ? "\u2022 " : std::to_string(p.level) + ". ";
    runs.front().text.insert(0, marker);
    return runs;
}

// Editable slides name the office family of each font's kind, as editable Word files do: the
// PDF's own fonts are seldom on the machine that opens the file, and an office replaces an
// unknown name with a wide face.
std::vector<run> office_named(std::vector<run> runs) {
    for (auto& r : runs)
        r.font = office_font(r);
    return runs;
}

box cell_box(const table& t, const table_cell& cell) {
    return {t.col_edges[cell.col], t.row_edges[cell.row],
            t.col_edges[std::min(cell.col + cell.col_span, t.cols())],
            t.row_edges[std::min(cell.row + cell.row_span, t.rows())]};
}

// Rows of a running head or foot as one text box a line, where they stood.
void furniture_text(const std::vector<std::vector<text_line>>& rows, std::vector<slide_text>& texts,
                    std::vector<std::vector<std::vector<run>>>& contents) {
    for (const auto& row : rows)
        for (const auto& line : row) {
            texts.push_back({line.area, alignment::left, line.size, 1, false,
                             likely_widening(office_named(line.runs))});
            contents.push_back({office_named(line.runs)});
        }
}

// Paragraphs and table cells as text boxes that keep out of each other's way
// (slide_text_fit.h); each cell keeps its place in the table.
void editable_text(slide_builder& slide, const page_layout& page, bool ends_joined) {
    std::vector<slide_text> texts;
    std::vector<std::vector<std::vector<run>>> contents;
    const auto apart = lines_apart(page, ends_joined);
    // The running head (a slide's navigation bar) comes first, as a reader meets it.
    furniture_text(page.head, texts, contents);
    for (size_t k = 0; k < page.blocks.size(); ++k) {
        const auto& b = page.blocks[k];
        if (!apart[k].empty()) {
            for (size_t l : apart[k]) {
                const auto& line = page.lines[l];
                texts.push_back({line.area, alignment::left, line.size, 1, false,
                                 likely_widening(office_named(line.runs))});
                contents.push_back({office_named(line.runs)});
            }
        } else if (b.type == block::kind::paragraph) {
            const auto& p = b.text;
            const auto centred = centred_lines(page, p);
            texts.push_back({p.area, centred.empty() ? p.align : alignment::center, p.size,
                             std::max(1, p.line_count), false,
                             likely_widening(office_named(p.runs))});
            if (centred.empty()) {
                contents.push_back({office_named(with_marker(p))});
            } else {
                contents.emplace_back();
                for (size_t l : centred)
                    contents.back().push_back(office_named(page.lines[l].runs));
            }
        } else if (b.type == block::kind::table) {
            for (const auto& cell : b.grid.cells) {
                if (cell.paragraphs.empty())
                    continue;
                texts.push_back({cell_box(b.grid, cell), alignment::left, 0, 1, true});
                contents.emplace_back();
                for (const auto& p : cell.paragraphs)
                    contents.back().push_back(office_named(p.runs));
            }
        }
    }
    // Footnotes and the foot stand where they stood, after the slide's text.
    for (const auto& note : page.notes) {
        texts.push_back({note.area, note.align, note.size, std::max(1, note.line_count), false,
                         likely_widening(office_named(note.runs))});
        contents.push_back({office_named(note.runs)});
    }
    furniture_text(page.foot, texts, contents);
    // Lines on no block: the start of a paragraph the page before took in.
    std::vector<box> areas;
    for (const auto& t : texts)
        areas.push_back(t.area);
    for (const auto& b : page.blocks)
        areas.push_back(b.area());
    for (size_t l : lines_outside(page, areas)) {
        const auto& line = page.lines[l];
        texts.push_back({line.area, alignment::left, line.size, 1, false,
                         likely_widening(office_named(line.runs))});
        contents.push_back({office_named(line.runs)});
    }
    const auto fits = fit_slide_text(texts, page.width, page.height);
    for (size_t i = 0; i < texts.size(); ++i)
        slide.text_box(fits[i].frame, contents[i], true, 0,
                       {texts[i].align, fits[i].scale, fits[i].pitch});
}

// Relationship rId<k + 2> of a slide is its k-th image.
std::string slide_relationships(const std::vector<std::string>& images) {
    std::string inner = relationship_xml("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml");
    for (size_t k = 0; k < images.size(); ++k)
        inner += relationship_xml("rId" + std::to_string(k + 2), "image", "../media/" + images[k]);
    return relationships_xml(inner);
}

bool add_slides(zip_writer& zip, const std::vector<page_layout>& pages, bool keep_layout) {
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& page = pages[i];
        const std::string n = std::to_string(i + 1);
        slide_builder slide(2);
        std::vector<std::string> images;
        auto add_picture = [&](const std::string& png, const box& at) {
            images.push_back("image" + n + "_" + std::to_string(images.size() + 1) + ".png");
            slide.picture("rId" + std::to_string(images.size() + 1), at);
            return zip.add("ppt/media/" + images.back(), png);
        };
        if (!page.background_png.empty() &&
            !add_picture(page.background_png, {0, 0, page.width, page.height}))
            return false;
        if (keep_layout) {
            for (const auto& line : page.lines) {
                const double size = std::max(1.0, line.size);
                if (line.turned())
                    slide.text_box(turned_box(line, (line.upright.width() * 0.06) + size, size),
                                   {line.runs}, false, line.angle);
                else
                    slide.text_box(widened(line.area, line.size), {line.runs}, false);
            }
        } else {
            for (const auto& b : page.blocks)
                if (b.type == block::kind::picture && !add_picture(b.image.png, b.image.area))
                    return false;
            editable_text(slide, page, i + 1 < pages.size() && pages[i + 1].continues);
        }
        if (!zip.add("ppt/slides/slide" + n + ".xml", slide.xml()) ||
            !zip.add("ppt/slides/_rels/slide" + n + ".xml.rels", slide_relationships(images)))
            return false;
    }
    return true;
}

} // namespace

bool write_pptx(const std::vector<page_layout>& pages, bool keep_layout,
                const std::filesystem::path& file, std::string& error) {
    // PowerPoint takes slides from 1 inch to 56 inches on a side.
    const auto side = [](double points) {
        return std::clamp(std::llround(points * kEmu), 914400LL, 51206400LL);
    };
    return write_package(
        file, "PowerPoint",
        [&](zip_writer& zip) {
            return zip.add("[Content_Types].xml", pptx::content_types(pages.size())) &&
                   zip.add("_rels/.rels", pptx::package_relationships()) &&
                   zip.add("docProps/core.xml", docx::core_properties()) &&
                   zip.add("docProps/app.xml", docx::app_properties("Kalpora")) &&
                   zip.add("ppt/presentation.xml",
                           pptx::presentation(pages.size(), side(pages.front().width),
                                              side(pages.front().height))) &&
                   zip.add("ppt/_rels/presentation.xml.rels",
                           pptx::presentation_relationships(pages.size())) &&
                   zip.add("ppt/slideMasters/slideMaster1.xml", pptx::slide_master()) &&
                   zip.add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
                           pptx::slide_master_relationships()) &&
                   zip.add("ppt/slideLayouts/slideLayout1.xml", pptx::slide_layout()) &&
                   zip.add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                           pptx::slide_layout_relationships()) &&
                   zip.add("ppt/theme/theme1.xml", pptx::theme()) &&
                   add_slides(zip, pages, keep_layout);
        },
        error);
}

} // namespace pdf2office
