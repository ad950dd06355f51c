#pragma once
// What the writers get from a PDF page: positioned text lines for layout-keeping output, and the
// page's content as blocks in reading order (paragraphs, tables, images) for editable output.
// Coordinates are PDF points with the origin at the page's top-left corner, y growing downwards.
// Text is UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace pdf2office {

struct box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    double cx() const { return (x0 + x1) / 2; }
    double cy() const { return (y0 + y1) / 2; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const box& other);
};

// Characters of one style.
struct run {
    std::string text;
    std::string font; // family name without subset prefix or style suffix
    double size = 0;
    bool bold = false;
    bool italic = false;
    bool monospace = false; // every glyph as wide as the next: code, verbatim text
    // Raised clearly above its line's baseline and markedly smaller: a note mark, an exponent.
    // Its size is the size it is drawn at.
    bool superscript = false;
    std::uint32_t color = 0; // 0xRRGGBB
};

// Characters on one baseline without a wide gap.
struct text_line {
    box area;
    double baseline = 0;
    double size = 0; // the size most of its characters have
    std::vector<run> runs;
    // Text set at an angle: the direction of its baseline in degrees, clockwise on the page (90
    // runs downwards, -90 upwards), and the line's box turned back level about its centre.
    // Level text has angle 0 and an empty upright box; area is always the box around the glyphs.
    double angle = 0;
    box upright;
    bool turned() const { return !upright.empty(); }
    std::string text() const;
    bool monospace() const; // most of its characters in a monospaced font
};

enum class paragraph_kind { body, heading, bullet_item, numbered_item };

enum class alignment { left, center, right };

struct paragraph {
    paragraph_kind kind = paragraph_kind::body;
    int level = 0; // headings: 1 is the largest
    alignment align = alignment::left;
    box area;
    double size = 0;
    std::vector<run> runs;
    int line_count = 0;
    bool preformatted = false; // a line of code: kept as it stands, never joined
    // Baselines of the first and the last line, on the page each stands on, and the mean step
    // from line to line (0 for one line): the space between paragraphs comes from them.
    double first_baseline = 0, last_baseline = 0, pitch = 0;
    std::string text() const;
};

struct table_cell {
    int row = 0, col = 0, row_span = 1, col_span = 1;
    std::vector<paragraph> paragraphs;
    std::string text() const; // paragraphs joined by line ends
    bool has_runs() const;
    bool bold() const; // some run, and every run with more than blanks in it bold
};

struct table {
    box area;
    bool ruled = false;
    std::vector<double> col_edges; // col count + 1 x positions
    std::vector<double> row_edges; // row count + 1 y positions
    std::vector<table_cell> cells; // covering cells only, row-major
    int header_rows = 0;           // rows that a page end repeated: printed on every page
    int rows() const { return static_cast<int>(row_edges.size()) - 1; }
    int cols() const { return static_cast<int>(col_edges.size()) - 1; }
};

struct picture {
    box area;
    std::string png; // encoded PNG bytes
};

struct block {
    enum class kind { paragraph, table, picture } type = kind::paragraph;
    paragraph text;
    table grid;
    picture image;
    // Side-by-side columns: blocks of one region (numbered from 1 on each page; 0 for text that
    // runs across the page) in column `column`, counted from 0 left to right.
    int region = 0, column = 0;
    box area() const;
};

struct page_layout {
    int number = 0; // 1-based page number in the PDF
    double width = 0, height = 0;
    std::vector<text_line> lines; // every text line at its place
    std::vector<block> blocks;    // reading order
    std::string background_png;   // page without its text, when asked for
    bool continues = false;       // the first paragraph went on from the page before
    // Page furniture, kept out of the blocks: rows of the running head and of the foot (page
    // numbers, running titles), top to bottom, each row's pieces left to right; and footnotes.
    std::vector<std::vector<text_line>> head, foot;
    std::vector<paragraph> notes;
};

} // namespace pdf2office
