/*
 * Builds the fixed XML parts of a PresentationML package as strings: the content types listing
 * each slide part, the package and presentation relationships, the presentation with its slide
 * list and size, one slide master, one blank layout and a theme. The numbering is shared between
 * functions. The presentation's relationships give rId1 to the master, rId2 to the theme and rId3
 * onward to slides 1 to n, and presentation() refers to slides by those same ids, so both must be
 * called with the same slide count. The master and layout point at each other through rId1 of
 * their own relationship files.
 */
#include "pdf2office/pptx_parts.h"

#include "pdf2office/relationships_xml.h"

namespace pdf2office::pptx {
namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kNamespaces =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// An empty shape tree holding only the group's own id 1, shared by the master and the layout.
constexpr const char* kEmptyTree =
    "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/></p:spTree>";

} // namespace

// The Default entries cover every .rels, .xml and .png part by extension; each slide from 1 to
// slides gets its own Override, and a count of 0 adds none.
std::string content_types(size_t slides) {
    const std::string pml = "application/vnd.openxmlformats-officedocument.presentationml.";
    std::string xml =
        std::string(kHead) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
        pml +
        "presentation.main+xml\"/><Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" "
        "ContentType=\"" +
        pml +
        "slideMaster+xml\"/><Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" "
        "ContentType=\"" +
        pml +
        "slideLayout+xml\"/><Override PartName=\"/ppt/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
    for (size_t i = 1; i <= slides; ++i)
        xml += "<Override PartName=\"/ppt/slides/slide" + std::to_string(i) +
               ".xml\" ContentType=\"" + pml + "slide+xml\"/>";
    return xml + "</Types>";
}

// rId2 is written out whole, with its package-schema type URL, rather than through
// relationship_xml.
std::string package_relationships() {
    return relationships_xml(
        relationship_xml("rId1", "officeDocument", "ppt/presentation.xml") +
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>" +
        relationship_xml("rId3", "extended-properties", "docProps/app.xml"));
}

// Slide ids start at 256 and pair with relationship ids from rId3. For example, 3 slides give ids
// 256, 257 and 258 with rId3, rId4 and rId5, matching presentation_relationships. The width and
// height arrive in EMU; the notes size is fixed.
std::string presentation(size_t slides, long long width_emu, long long height_emu) {
    std::string xml = std::string(kHead) + "<p:presentation " + kNamespaces +
                      "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
                      "</p:sldMasterIdLst><p:sldIdLst>";
    for (size_t i = 0; i < slides; ++i)
        xml += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" +
               std::to_string(i + 3) + "\"/>";
    return xml + "</p:sldIdLst><p:sldSz cx=\"" + std::to_string(width_emu) + "\" cy=\"" +
           std::to_string(height_emu) +
           "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
}

// Slide k (from 0) gets rId(k + 3) and slides/slide(k + 1).xml, the same numbering that
// presentation() uses.
std::string presentation_relationships(size_t slides) {
    std::string inner = relationship_xml("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                        relationship_xml("rId2", "theme", "theme/theme1.xml");
    for (size_t i = 0; i < slides; ++i)
        inner += relationship_xml("rId" + std::to_string(i + 3), "slide",
                                  "slides/slide" + std::to_string(i + 1) + ".xml");
    return relationships_xml(inner);
}

// The colour map sends the background and text slots to the theme's light and dark colours; the
// layout list's rId1 is the layout in slide_master_relationships.
std::string slide_master() {
    return std::string(kHead) + "<p:sldMaster " + kNamespaces + "><p:cSld>" + kEmptyTree +
           "</p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" "
           "accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" "
           "accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
           "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
           "</p:sldLayoutIdLst></p:sldMaster>";
}

// Targets are relative to the master's own folder, hence the "../".
std::string slide_master_relationships() {
    return relationships_xml(
        relationship_xml("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
        relationship_xml("rId2", "theme", "../theme/theme1.xml"));
}

std::string slide_layout() {
    // A blank layout whose masterClrMapping keeps the master's colour map.
    return std::string(kHead) + "<p:sldLayout " + kNamespaces +
           " type=\"blank\" preserve=\"1\"><p:cSld name=\"Blank\">" + kEmptyTree +
           "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

std::string slide_layout_relationships() {
    return relationships_xml(
        relationship_xml("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"));
}

namespace {

// For example, colour("dk2", "44546A") gives <a:dk2><a:srgbClr val="44546A"/></a:dk2>.
std::string colour(const char* name, const char* rgb) {
    return std::string("<a:") + name + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + ">";
}

// The theme's style lists each get three identical entries through this.
std::string three(const std::string& item) {
    return item + item + item;
}

} // namespace

std::string theme() {
    // phClr takes the colour of whatever uses the style. The lines below are 6350 EMU wide, which
    // is half a point at 12,700 EMU per point, and both the major and minor fonts are Liberation
    // Sans.
    const std::string solid = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    return std::string(kHead) +
           "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "name=\"Office\"><a:themeElements><a:clrScheme name=\"Office\">" +
           "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>" +
           colour("dk2", "44546A") + colour("lt2", "E7E6E6") + colour("accent1", "4472C4") +
           colour("accent2", "ED7D31") + colour("accent3", "A5A5A5") + colour("accent4", "FFC000") +
           colour("accent5", "5B9BD5") + colour("accent6", "70AD47") + colour("hlink", "0563C1") +
           colour("folHlink", "954F72") +
           "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont><a:latin "
           "typeface=\"Liberation Sans\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
           "</a:majorFont><a:minorFont><a:latin typeface=\"Liberation Sans\"/><a:ea "
           "typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
           "<a:fmtScheme name=\"Office\"><a:fillStyleLst>" +
           three(solid) + "</a:fillStyleLst><a:lnStyleLst>" +
           three("<a:ln w=\"6350\">" + solid + "</a:ln>") + "</a:lnStyleLst><a:effectStyleLst>" +
           three("<a:effectStyle><a:effectLst/></a:effectStyle>") +
           "</a:effectStyleLst><a:bgFillStyleLst>" + three(solid) +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

} // namespace pdf2office::pptx
