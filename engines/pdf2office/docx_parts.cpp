/*
 * Builds the fixed XML parts of a WordprocessingML package as complete strings, each opening with
 * the same XML declaration. The content types, package relationships and property parts name where
 * the other parts live, so the file names a writer stores must match them. Styles supply the
 * defaults and the named paragraph and table styles that document paragraphs refer to. Numbering
 * supplies the bullet and numbered-list definitions that list paragraphs point at by id.
 */
#include "pdf2office/docx_parts.h"

#include "pdf2office/xml_text.h"

namespace pdf2office::docx {

namespace {
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

std::string content_types(int headers, int footers, bool footnotes) {
    const std::string part = "ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml.";
    std::string parts;
    for (int i = 1; i <= headers; ++i)
        parts += "<Override PartName=\"/word/header" + std::to_string(i) + ".xml\" " + part +
                 "header+xml\"/>";
    for (int i = 1; i <= footers; ++i)
        parts += "<Override PartName=\"/word/footer" + std::to_string(i) + ".xml\" " + part +
                 "footer+xml\"/>";
    if (footnotes)
        parts += "<Override PartName=\"/word/footnotes.xml\" " + part + "footnotes+xml\"/>";
    // Styles and numbering are always declared, so a package built on these types always needs
    // both files.
    return std::string(kXmlHead) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.extended-properties+xml\"/>" +
           parts + "</Types>";
}

std::string package_relationships() {
    // Relationship ids rId1 to rId3 are fixed and point by package path at word/document.xml and
    // the two property parts.
    return std::string(kXmlHead) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
           "</Relationships>";
}

std::string core_properties() {
    return std::string(kXmlHead) +
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
           "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator>Kalpora</dc:creator></cp:coreProperties>";
}

std::string app_properties(const char* application) {
    return std::string(kXmlHead) +
           "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
           "extended-properties\"><Application>" +
           application + "</Application></Properties>";
}

namespace {

// Heading level n becomes style id HeadingN with outline level n - 1, since outline levels count
// from 0. The size is written in half-points, so 20 points becomes 40, and the 240 and 120 twips
// before and after are 12 and 6 points.
std::string heading_style(int level, double size) {
    const std::string n = std::to_string(level);
    return "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + n + "\"><w:name w:val=\"heading " +
           n +
           "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr>"
           "<w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"" +
           std::to_string(level - 1) + "\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"" + whole(size * 2) +
           "\"/></w:rPr></w:style>";
}

} // namespace

std::string styles(const std::string& body_font, double body_size) {
    // An empty font name falls back to a fixed serif font, and a size of zero or less falls back
    // to 11 points, written as 22 half-points.
    const std::string font = xml_escape(body_font.empty() ? "Liberation Serif" : body_font);
    const std::string size = whole((body_size > 0 ? body_size : 11) * 2);
    // Default paragraphs get 6 points of space after, which paragraphs setting their own spacing
    // override. TableNormal's 56-twip cell margins are 2.8 points a side, the margin the table
    // writer adds to each column's width. TableGrid draws half-point single black borders on every
    // edge, for ruled tables.
    return std::string(kXmlHead) +
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" +
           font + "\" w:hAnsi=\"" + font + "\" w:eastAsia=\"Noto Sans CJK SC\" w:cs=\"" + font +
           "\"/><w:sz w:val=\"" + size +
           "\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:pPrDefault>"
           "</w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
           "<w:name w:val=\"Normal\"/><w:qFormat/></w:style>" +
           heading_style(1, 20) + heading_style(2, 16) + heading_style(3, 13) +
           "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List "
           "Paragraph\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"60\"/>"
           "<w:ind w:left=\"720\"/></w:pPr></w:style>"
           "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name "
           "w:val=\"Normal Table\"/><w:tblPr><w:tblCellMar><w:left w:w=\"56\" w:type=\"dxa\"/>"
           "<w:right w:w=\"56\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
           "<w:basedOn w:val=\"TableNormal\"/><w:tblPr><w:tblBorders>"
           "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
           "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
           "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
           "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
           "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
           "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
           "</w:tblBorders></w:tblPr></w:style>"
           "</w:styles>";
}

// Abstract definition 0 is a bullet and definition 1 a decimal list written as "1.", both indented
// 720 twips with a 360-twip hanging first line; all bullets share id 1.
std::string numbering(const std::vector<int>& list_starts) {
    std::string xml = std::string(kXmlHead) +
                      "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\">"
                      "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType "
                      "w:val=\"singleLevel\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                      "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\u2022\"/><w:lvlJc "
                      "w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
                      "</w:lvl></w:abstractNum>"
                      "<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType "
                      "w:val=\"singleLevel\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                      "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc "
                      "w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
                      "</w:lvl></w:abstractNum>"
                      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    // Each list_starts entry i gets id i + 2, built on the decimal definition and restarting at
    // that entry's value. For example, list_starts {1, 4} gives id 2 counting from 1 and id 3
    // counting from 4.
    for (size_t i = 0; i < list_starts.size(); ++i)
        xml += "<w:num w:numId=\"" + std::to_string(i + 2) +
               "\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride "
               "w:val=\"" +
               std::to_string(list_starts[i]) + "\"/></w:lvlOverride></w:num>";
    return xml + "</w:numbering>";
}

} // namespace pdf2office::docx
