/*
 * Builds sample pages for the ocrdoc tests and reads back what the converter writes. A table or a
 * two-column page is drawn into a page_content and written as a one-page PDF. scan_pdf_page then
 * renders that PDF to a PNG and overwrites the PNG with a rotated, speckled copy. On the way back,
 * Excel and Word files are opened as zip archives and their XML is picked apart with regular
 * expressions. cells_in_place scores a read sheet against the grid that was drawn, comparing texts
 * through squeezed.
 */
#include "scan_samples.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <leptonica/allheaders.h>
#include <random>
#include <regex>
#include <stdexcept>
#include <zip.h>

#include "page_content.h"
#include "pdf_rendering.h"
#include "pdf_writer.h"
#include "platform/encoding.h"

namespace ocrdoc_test {
namespace {

// Page positions in points: the table's top rule at 130, below the title drawn at 72, its left
// edge at 72, and each cell 110 wide and 28 tall.
constexpr double kLeft = 72, kTop = 130, kCellWidth = 110, kCellHeight = 28;

// True when no byte has its high bit set, so an empty string counts as ASCII; this picks between
// the Helvetica fonts and the CJK font.
bool is_ascii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// 12-point text in a cell: Helvetica (bold in the header), or the CJK font.
void put(engines_test::page_content& page, double x, double top, const std::string& text,
         bool header) {
    if (is_ascii(text)) {
        page.text(x, top, 12, text, header ? "F2" : "F1");
        return;
    }
    // The CJK call takes UTF-16, so the text goes from UTF-8 to wide characters and each one
    // becomes one char16_t; a header in Chinese gets no bold form.
    std::u16string wide;
    for (const wchar_t c : platform::utf8_to_wide(text))
        wide += static_cast<char16_t>(c);
    page.cjk(x, top, 12, wide);
}

// Reads one member of a zip archive whole. An archive that won't open, a missing member or a short
// read all give an empty string, which callers take as absent, so an empty member looks the same
// as a missing one.
std::string zip_member(const std::filesystem::path& archive, const std::string& name) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (z == nullptr)
        return {};
    std::string out;
    zip_stat_t stat;
    if (zip_stat(z, name.c_str(), 0, &stat) == 0) {
        if (zip_file_t* f = zip_fopen(z, name.c_str(), 0)) {
            // The buffer is sized from the member's stated uncompressed size, and the read must
            // fill it exactly.
            out.resize(stat.size);
            if (zip_fread(f, out.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                out.clear();
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// Undoes the five XML entities; &amp; comes last so text is unescaped only once: "&amp;lt;"
// becomes "&lt;", not "<". Each search resumes past the inserted character, so a replacement is
// never scanned again.
std::string unescaped(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
            text.replace(at, std::strlen(entity), plain), ++at;
    return text;
}

// Returns the workbook's shared-string table in order, so a cell's index picks its text. An <si>
// item may be split into several <t> runs of rich text, which are joined before unescaping; a
// workbook without the part gives an empty table.
std::vector<std::string> shared_strings(const std::filesystem::path& xlsx) {
    const std::string xml = zip_member(xlsx, "xl/sharedStrings.xml");
    const std::regex item("<si>(.*?)</si>");
    const std::regex text("<t[^>]*>([^<]*)</t>");
    std::vector<std::string> out;
    for (std::sregex_iterator i(xml.begin(), xml.end(), item), end; i != end; ++i) {
        const std::string body = (*i)[1];
        std::string joined;
        for (std::sregex_iterator t(body.begin(), body.end(), text); t != end; ++t)
            joined += (*t)[1];
        out.push_back(unescaped(joined));
    }
    return out;
}

// "B12" to (11, 1).
std::pair<int, int> cell_position(const std::string& ref) {
    // Letters are read in base 26 with A as 1, so "AA7" gives column 27 and row 7, returned
    // 0-based as (6, 26).
    int col = 0;
    size_t i = 0;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
        col = col * 26 + (ref[i] - 'A' + 1);
    return {std::atoi(ref.c_str() + i) - 1, col - 1};
}

// Ten significant digits hide binary rounding, so "2.2499999999999996" gives "2.25", and "120"
// stays "120".
std::string number_text(const std::string& value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", std::strtod(value.c_str(), nullptr));
    return buffer;
}

} // namespace

// A header and nine rows of four columns; "North", "South", "East" and "West" each occur twice, so
// cells_in_place meets repeated texts.
Grid sample_table() {
    return {{"Item", "Region", "Units", "Price"},   {"Apples", "North", "120", "3.5"},
            {"Pears", "South", "45", "2.25"},       {"Plums", "East", "310", "1.75"},
            {"Cherries", "West", "78", "6.4"},      {"Lemons", "North", "205", "0.9"},
            {"Oranges", "Central", "1200", "1.15"}, {"Melons", "South", "64", "4.8"},
            {"Grapes", "East", "530", "2.6"},       {"Figs", "West", "12", "7.3"}};
}

// The non-ASCII first cell makes write_table_pdf draw the Chinese title.
Grid sample_chinese_table() {
    return {{"品名", "产地", "数量", "单价"}, {"苹果", "山东", "120", "3.5"},
            {"梨", "河北", "45", "2.25"},     {"李子", "广东", "310", "1.75"},
            {"樱桃", "辽宁", "78", "6.4"},    {"柠檬", "四川", "205", "0.9"},
            {"橙子", "江西", "1200", "1.15"}, {"甜瓜", "新疆", "64", "4.8"},
            {"葡萄", "云南", "530", "2.6"},   {"无花果", "福建", "12", "7.3"}};
}

// The grid needs at least one row: the header's first cell picks the language and the header's
// length fixes the column count. With 10 rows and 4 columns, 11 horizontal rules run from 130 to
// 410 and 5 vertical rules from x 72 to 512. Each text is inset 8 points from its cell's corner.
void write_table_pdf(const std::filesystem::path& pdf, const Grid& cells) {
    engines_test::page_content page;
    const bool chinese = !is_ascii(cells.front().front());
    if (chinese)
        page.cjk(kLeft, 72, 20, u"水果送货单");
    else
        page.text(kLeft, 72, 20, "Fruit Deliveries", "F2");
    const double rows = static_cast<double>(cells.size());
    const double cols = static_cast<double>(cells.front().size());
    for (size_t r = 0; r <= cells.size(); ++r)
        page.hline(kLeft, kLeft + cols * kCellWidth, kTop + static_cast<double>(r) * kCellHeight);
    for (size_t c = 0; c <= cells.front().size(); ++c)
        page.vline(kLeft + static_cast<double>(c) * kCellWidth, kTop, kTop + rows * kCellHeight);
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            put(page, kLeft + static_cast<double>(c) * kCellWidth + 8,
                kTop + static_cast<double>(r) * kCellHeight + 8, cells[r][c], r == 0);
    engines_test::write_pdf(pdf, {page});
}

TwoColumns sample_columns() {
    return {"Notes from the Field",
            {"The river was high after the rains and the old bridge was closed to carts for the "
             "whole week.",
             "Farmers took the long road through the hills to bring their grain to the market in "
             "town."},
            {"In the village school the children planted a garden of beans and sunflowers beside "
             "the wall.",
             "By the end of the month the first green shoots stood in neat rows along the path."}};
}

// Lays the paragraphs out by greedy word wrap in the fixed-pitch font F5. The left column starts
// at x 72 and the right one at 332 (72 + 220 + 40), both at 130, with 15 points a line.
void write_columns_pdf(const std::filesystem::path& pdf, const TwoColumns& text) {
    constexpr double kColumnWidth = 220, kGutter = 40, kSize = 11, kPitch = 15;
    constexpr size_t kLineChars = 36; // Courier: 0.6 em a character, 36 fit in 220 points
    engines_test::page_content page;
    page.text(kLeft, 72, 22, text.title, "F2");
    for (int side = 0; side < 2; ++side) {
        const double x = kLeft + side * (kColumnWidth + kGutter);
        double top = 130;
        for (const auto& paragraph : side == 0 ? text.left : text.right) {
            std::string line;
            // flush draws the line gathered so far and moves down one pitch. top lives outside the
            // paragraph loop, so the paragraphs of one column follow each other.
            auto flush = [&] {
                page.text(x, top, kSize, line, "F5");
                top += kPitch;
                line.clear();
            };
            size_t from = 0;
            while (from < paragraph.size()) {
                size_t space = paragraph.find(' ', from);
                if (space == std::string::npos)
                    space = paragraph.size();
                const std::string word = paragraph.substr(from, space - from);
                // A word joins the line only if it still fits with its space. "The river was high
                // after the rains" is 34 characters; " and" would make 38, so the line is drawn
                // and "and" starts the next. A word longer than 36 characters still goes onto a
                // line alone.
                if (!line.empty() && line.size() + 1 + word.size() > kLineChars)
                    flush();
                line += (line.empty() ? "" : " ") + word;
                // After the last word this is size + 1, which ends the loop.
                from = space + 1;
            }
            flush();
            top += kPitch; // a blank line between paragraphs
        }
    }
    engines_test::write_pdf(pdf, {page});
}

// Writes the PNG twice: first the renderer's output, then the scanned version over it. The image
// goes to 8-bit grey so each pixel is one byte, is rotated by area mapping with white filling the
// corners, and then gets noise.
void scan_pdf_page(const std::filesystem::path& pdf, const std::filesystem::path& png,
                   double degrees, int noise, unsigned seed) {
    engines_test::render_png(pdf, png, 300);
    Pix* clean = pixRead(png.c_str());
    if (clean == nullptr)
        throw std::runtime_error("cannot read " + png.string());
    Pix* gray = pixConvertTo8(clean, 0);
    pixDestroy(&clean);
    Pix* turned = pixRotate(gray, static_cast<float>(degrees * M_PI / 180), L_ROTATE_AREA_MAP,
                            L_BRING_IN_WHITE, 0, 0);
    pixDestroy(&gray);
    // A fixed seed gives the same specks for the same arguments, so results repeat from run to
    // run.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> shift(-noise, noise);
    std::uniform_int_distribution<int> speck(0, 1999);
    const int w = pixGetWidth(turned), h = pixGetHeight(turned), wpl = pixGetWpl(turned);
    l_uint32* data = pixGetData(turned);
    for (int y = 0; y < h; ++y) {
        // Rows are wpl 32-bit words apart; GET_DATA_BYTE and SET_DATA_BYTE find byte x within
        // them.
        l_uint32* row = data + static_cast<ptrdiff_t>(y) * wpl;
        for (int x = 0; x < w; ++x) {
            // One draw in 2,000 makes a pixel black; otherwise the grey level moves by a value in
            // [-noise, noise] and is clamped, so noise 0 leaves only the specks. The shift is
            // drawn only when no speck is, so the random sequence depends on both.
            const int value = speck(random) == 0 ? 0 : GET_DATA_BYTE(row, x) + shift(random);
            SET_DATA_BYTE(row, x, std::clamp(value, 0, 255));
        }
    }
    // Stores 300 dpi in the file, so a reader of the PNG can turn pixels back into points.
    pixSetResolution(turned, 300, 300);
    // The result is kept so the image is freed before any throw.
    const bool written = pixWrite(png.c_str(), turned, IFF_PNG) == 0;
    pixDestroy(&turned);
    if (!written)
        throw std::runtime_error("cannot write " + png.string());
}

// Maps each cell that holds a <v> value to its text by its 0-based position; cells without a
// value, self-closing or not, are left out. A t="s" cell holds an index into the shared strings,
// and an index past the table gives an empty text; every other value goes through number_text. A
// later cell with the same reference replaces an earlier one.
std::map<std::pair<int, int>, std::string> sheet_cells(const std::filesystem::path& xlsx,
                                                       int sheet) {
    const auto strings = shared_strings(xlsx);
    const std::string xml =
        zip_member(xlsx, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    // Group 1 is the reference, group 2 the remaining attributes, and group 4 the body of a cell
    // that is not self-closing.
    const std::regex cell("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(/>|>(.*?)</c>)");
    const std::regex value("<v>([^<]*)</v>");
    std::map<std::pair<int, int>, std::string> out;
    for (std::sregex_iterator i(xml.begin(), xml.end(), cell), end; i != end; ++i) {
        const std::string attributes = (*i)[2], body = (*i)[4];
        std::smatch v;
        if (!std::regex_search(body, v, value))
            continue;
        const std::string raw = v[1];
        std::string text;
        if (attributes.find("t=\"s\"") != std::string::npos) {
            const auto index = static_cast<size_t>(std::atoi(raw.c_str()));
            text = index < strings.size() ? strings[index] : "";
        } else {
            text = number_text(raw);
        }
        out[cell_position((*i)[1])] = text;
    }
    return out;
}

// Counts sheet1.xml, sheet2.xml and so on up to the first that is missing or empty, reopening the
// archive for each probe; a file that isn't a readable zip gives 0.
int sheet_count(const std::filesystem::path& xlsx) {
    int n = 0;
    while (!zip_member(xlsx, "xl/worksheets/sheet" + std::to_string(n + 1) + ".xml").empty())
        ++n;
    return n;
}

// Joins the <w:t> runs of each paragraph and keeps, unescaped, only the paragraphs with some text.
// The second alternative needs a space after w:p so that elements such as <w:pPr> aren't taken for
// paragraph starts. Only one group matches, hence the choice below.
std::vector<std::string> word_paragraphs(const std::filesystem::path& docx) {
    const std::string document = zip_member(docx, "word/document.xml");
    const std::regex paragraph("<w:p>(.*?)</w:p>|<w:p [^>]*>(.*?)</w:p>");
    const std::regex text("<w:t[^>]*>([^<]*)</w:t>");
    std::vector<std::string> out;
    for (std::sregex_iterator p(document.begin(), document.end(), paragraph), end; p != end; ++p) {
        const std::string body = (*p)[1].matched ? (*p)[1] : (*p)[2];
        std::string joined;
        for (std::sregex_iterator t(body.begin(), body.end(), text); t != end; ++t)
            joined += (*t)[1];
        if (!joined.empty())
            out.push_back(unescaped(joined));
    }
    return out;
}

// Drops spaces and punctuation, lower-cases ASCII letters and keeps each byte of a multibyte UTF-8
// character, so Chinese characters survive whole: "Units Price" gives "unitsprice" and "3.5" gives
// "35".
std::string squeezed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) // a piece of a character beyond ASCII (Chinese): kept as it is
            out += c;
        else if (std::isalnum(byte))
            out += static_cast<char>(std::tolower(byte));
    }
    return out;
}

// Each expected cell votes once for each sheet cell with the same squeezed text, for the offset
// that would put it there. For a given offset, an expected cell can match only one sheet position,
// so it adds at most one vote and the result lies between 0 and 1. Example: if the grid starts at
// sheet row 2, column 1, "Apples" at (1, 0) found at (3, 1) votes for (2, 1). Repeated texts such
// as "North" also vote for wrong offsets, which the best count ignores.
double cells_in_place(const Grid& expected, const std::map<std::pair<int, int>, std::string>& got) {
    // Every placement of the grid that some cell agrees with; the best one counts.
    std::map<std::pair<int, int>, size_t> agreeing;
    // all counts every expected cell, matched or not, including cells of rows longer than the
    // header.
    size_t all = 0;
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c, ++all)
            for (const auto& [at, text] : got)
                if (squeezed(text) == squeezed(expected[r][c]))
                    ++agreeing[{at.first - static_cast<int>(r), at.second - static_cast<int>(c)}];
    size_t best = 0;
    for (const auto& [offset, count] : agreeing)
        best = std::max(best, count);
    // An empty grid gives 0 instead of dividing by zero.
    return all == 0 ? 0 : static_cast<double>(best) / static_cast<double>(all);
}

} // namespace ocrdoc_test
