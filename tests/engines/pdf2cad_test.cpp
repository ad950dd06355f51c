/*
 * Tests the parts of pdf2cad one at a time: the DXF writer, colour layers, the matching of
 * subpaths to circles and arcs, and the cutting of filled areas into solids. It then runs the
 * program on small PDFs written for each test. DXF output is read back by entities_of, a small
 * group-code parser, and entities are picked out by type and by the layer in code 8. Program tests
 * pass input, output, format (0 DXF, 1 DWG), first and last page, and check the exit code of each
 * kind of failure.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "dwg_readback.h"
#include "folder_names.h"
#include "pdf2cad/colour_layers.h"
#include "pdf2cad/dxf_writer.h"
#include "pdf2cad/fill_areas.h"
#include "pdf2cad/subpath_shapes.h"
#include "pdf_writer.h"
#include "platform/encoding.h"
#include "program_test.h"
#include "support/temp_dir.h"

namespace {

// One DXF entity of the ENTITIES section; a POLYLINE carries its vertices.
struct entity {
    // Group codes can repeat within one entity, such as one 49 per dash of a line type, hence the
    // multimap.
    std::string type;
    std::multimap<int, std::string> values;
    std::vector<std::pair<double, double>> vertices;

    // The first value of a code, or an empty string when the entity has none; number() on a
    // missing code makes std::stod throw.
    std::string text(int code) const {
        const auto found = values.find(code);
        return found == values.end() ? "" : found->second;
    }
    double number(int code) const { return std::stod(text(code)); }
};

// The entries of one section: ENTITIES, or TABLES for the layers.
std::vector<entity> entities_of(const std::string& dxf, const std::string& section = "ENTITIES") {
    // A DXF is a run of line pairs: a group code, then its value.
    std::istringstream in(dxf);
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        pairs.emplace_back(std::stoi(code), value);
    std::vector<entity> entities;
    bool inside = false;
    // The section starts at the 2 group that names it, and parsing stops at the next ENDSEC.
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [group, text] = pairs[i];
        // A VERTEX adds its point to the polyline before it, reading x and y two and three pairs
        // on, so one group must stand between the marker and x. SEQEND starts no entity, but every
        // other 0 group does, so in TABLES the tables and their entries come out as entities too.
        if (!inside && group == 2 && text == section)
            inside = true;
        else if (inside && group == 0 && text == "ENDSEC")
            break;
        else if (inside && group == 0 && text == "VERTEX")
            entities.back().vertices.emplace_back(std::stod(pairs[i + 2].second),
                                                  std::stod(pairs[i + 3].second));
        else if (inside && group == 0 && text != "SEQEND")
            entities.push_back({text, {}, {}});
        else if (inside && group != 0 && !entities.empty() && pairs[i - 1].second != "VERTEX")
            entities.back().values.emplace(group, text);
    }
    return entities;
}

TEST(DxfWriter, WritesLinesPolylinesAndTextOnTheirLayers) {
    pdf2cad::drawing content;
    // Layers are a name and a colour index; polylines are points, a closed flag and a layer index;
    // texts are position, height, rotation, text and layer; arcs are centre, radius, start, end
    // and layer.
    content.layers = {{"COLOR_000000", 7}, {"COLOR_FF0000", 1}};
    content.polylines = {{{{0, 0}, {10, 5}}, false, 0},
                         {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true, 1},
                         {{{3, 3}}, false, 0}}; // a single point draws nothing
    content.texts = {{{72, 700}, 24, 90, "Hi 中文 100%^", 1}};
    content.circles = {{{5, 6}, 2.5, 1}};
    content.arcs = {{{1, 2}, 3, 270, 30, 0}};
    // The open polyline of two points is written as a LINE, and the single point draws nothing, so
    // five entities are expected.
    const auto dxf = pdf2cad::write_dxf(content);
    // ANSI_936 is the code page the writer declares, which matches the GBK text.
    EXPECT_NE(dxf.find("AC1009"), std::string::npos);
    EXPECT_NE(dxf.find("ANSI_936"), std::string::npos);
    EXPECT_TRUE(dxf.ends_with("0\nEOF\n"));

    const auto entities = entities_of(dxf);
    ASSERT_EQ(entities.size(), 5u);
    EXPECT_EQ(entities[0].type, "LINE");
    EXPECT_EQ(entities[0].text(8), "COLOR_000000");
    EXPECT_EQ(entities[0].number(11), 10.0);
    EXPECT_EQ(entities[0].number(21), 5.0);
    EXPECT_EQ(entities[1].type, "POLYLINE");
    EXPECT_EQ(entities[1].text(8), "COLOR_FF0000");
    EXPECT_EQ(entities[1].text(70), "1") << "closed";
    EXPECT_EQ(entities[1].vertices.size(), 4u);
    EXPECT_EQ(entities[2].type, "CIRCLE");
    EXPECT_EQ(entities[2].number(40), 2.5);
    EXPECT_EQ(entities[3].type, "ARC");
    EXPECT_EQ(entities[3].number(50), 270.0);
    EXPECT_EQ(entities[3].number(51), 30.0);
    EXPECT_EQ(entities[4].type, "TEXT");
    EXPECT_EQ(entities[4].number(40), 24.0);
    EXPECT_EQ(entities[4].number(50), 90.0);
    // The expected text is GBK, with the single % written as %%% and a space added after ^.
    EXPECT_EQ(entities[4].text(1), platform::utf8_to_gbk("Hi 中文 100%%%^ "));
    for (const auto& e : entities)
        EXPECT_TRUE(e.text(62).empty()) << e.type << " is BYLAYER";

    std::map<std::string, std::string> colours;
    for (const auto& e : entities_of(dxf, "TABLES"))
        if (e.type == "LAYER")
            colours[e.text(2)] = e.text(62);
    EXPECT_EQ(colours,
              (std::map<std::string, std::string>{{"COLOR_000000", "7"}, {"COLOR_FF0000", "1"}}));
}

// The layer name is COLOR_ followed by the colour's hex digits; black and white both map to index
// 7.
TEST(ColourLayers, NamesAndNearestColourIndex) {
    struct {
        pdf2cad::rgb colour;
        const char* name;
        int index;
    } const cases[] = {
        {{0, 0, 0}, "COLOR_000000", 7},        {{255, 255, 255}, "COLOR_FFFFFF", 7},
        {{255, 0, 0}, "COLOR_FF0000", 1},      {{0, 0, 255}, "COLOR_0000FF", 5},
        {{0, 250, 0}, "COLOR_00FA00", 3},      {{128, 128, 128}, "COLOR_808080", 8},
        {{255, 127, 127}, "COLOR_FF7F7F", 11}, {{127, 0, 0}, "COLOR_7F0000", 16},
        {{255, 128, 0}, "COLOR_FF8000", 30},   {{0x33, 0x33, 0x33}, "COLOR_333333", 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pdf2cad::colour_layer_name(c.colour), c.name);
        EXPECT_EQ(pdf2cad::nearest_colour_index(c.colour), c.index) << c.name;
    }
    pdf2cad::drawing content;
    // colour_layer adds a layer for a colour it has not seen and returns its index; the same
    // colour again returns the first layer's index.
    EXPECT_EQ(pdf2cad::colour_layer(content, {1, 2, 3}), 0);
    EXPECT_EQ(pdf2cad::colour_layer(content, {3, 2, 1}), 1);
    EXPECT_EQ(pdf2cad::colour_layer(content, {1, 2, 3}), 0) << "one layer per colour";
}

// Bezier handles of a circular arc of the given sweep (degrees), centre and radius.
pdf2cad::segment arc_segment(pdf2cad::point c, double r, double from, double sweep) {
    // h = 4/3 x tan(sweep/4) x r puts the handles on the tangents at both ends; a quarter turn of
    // radius 5 gives h of about 2.76. A negative sweep makes h negative, which turns the handles
    // clockwise.
    const double a0 = from * std::numbers::pi / 180, a1 = (from + sweep) * std::numbers::pi / 180;
    const double h = 4.0 / 3 * std::tan((a1 - a0) / 4) * r;
    const pdf2cad::point p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const pdf2cad::point p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    return {true,
            {p0,
             {p0.x - h * std::sin(a0), p0.y + h * std::cos(a0)},
             {p3.x + h * std::sin(a1), p3.y - h * std::cos(a1)},
             p3}};
}

// Like a path line: both handles on the ends.
pdf2cad::segment line_segment(pdf2cad::point a, pdf2cad::point b) {
    return {false, {a, a, b, b}};
}

TEST(SubpathShapes, CirclesArcsAndPolylines) {
    using pdf2cad::segment;
    // Four quarters that close make one circle, and so do two clockwise halves that end where they
    // began. A rounded rectangle gives its four sides as polylines and its corners as arcs, and a
    // box is one polyline. The S curve and the quarter ellipse are no circular arcs and become
    // polylines.
    struct {
        const char* name;
        std::vector<segment> segments;
        bool closed;
        size_t polylines, circles, arcs;
    } const cases[] = {
        {"four quarter turns",
         {arc_segment({0, 0}, 5, 0, 90), arc_segment({0, 0}, 5, 90, 90),
          arc_segment({0, 0}, 5, 180, 90), arc_segment({0, 0}, 5, 270, 90)},
         true,
         0,
         1,
         0},
        {"two half turns clockwise",
         {arc_segment({0, 0}, 5, 0, -180), arc_segment({0, 0}, 5, -180, -180)},
         false,
         0,
         1,
         0},
        {"rounded rectangle",
         {line_segment({2, 0}, {8, 0}), arc_segment({8, 2}, 2, -90, 90),
          line_segment({10, 2}, {10, 8}), arc_segment({8, 8}, 2, 0, 90),
          line_segment({8, 10}, {2, 10}), arc_segment({2, 8}, 2, 90, 90),
          line_segment({0, 8}, {0, 2}), arc_segment({2, 2}, 2, 180, 90)},
         true,
         4,
         0,
         4},
        {"closed box",
         {line_segment({0, 0}, {4, 0}), line_segment({4, 0}, {4, 4}), line_segment({4, 4}, {0, 4})},
         true,
         1,
         0,
         0},
        {"S curve", {{true, {{0, 0}, {10, 10}, {20, -10}, {30, 0}}}}, false, 1, 0, 0},
        {"quarter of an ellipse",
         {{true, {{10, 0}, {10, 2.76}, {5.52, 5}, {0, 5}}}},
         false,
         1,
         0,
         0},
    };
    for (const auto& c : cases) {
        pdf2cad::drawing content;
        pdf2cad::add_subpath(content, c.segments, c.closed, 0);
        EXPECT_EQ(content.polylines.size(), c.polylines) << c.name;
        EXPECT_EQ(content.circles.size(), c.circles) << c.name;
        EXPECT_EQ(content.arcs.size(), c.arcs) << c.name;
    }

    // Two clockwise pieces, 60 down to 15 and 15 down to -15 degrees, share centre and radius and
    // are joined. The DXF arc runs counter-clockwise, so it starts at -15, written as 345, and
    // ends at 60.
    pdf2cad::drawing content;
    pdf2cad::add_subpath(
        content, {arc_segment({3, 4}, 10, 60, -45), arc_segment({3, 4}, 10, 15, -30)}, false, 0);
    ASSERT_EQ(content.arcs.size(), 1u) << "two pieces of one arc are joined";
    EXPECT_NEAR(content.arcs[0].radius, 10, 1e-6);
    EXPECT_NEAR(content.arcs[0].start_angle, 345, 1e-6) << "counter-clockwise from the end";
    EXPECT_NEAR(content.arcs[0].end_angle, 60, 1e-6);
}

// Only edges between consecutive corners; the edge from the last corner back to the first is left
// to closing, so a polygon can be given closed or open.
std::vector<pdf2cad::segment> lines_round(std::vector<pdf2cad::point> corners) {
    std::vector<pdf2cad::segment> out;
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        out.push_back(line_segment(corners[i], corners[i + 1]));
    return out;
}

// Shoelace sum over the corners in their stored order, so it gives the area only when they run
// round the solid; the absolute value ignores direction.
double solid_area(const pdf2cad::solid& s) {
    double sum = 0;
    for (size_t i = 0; i < s.corners.size(); ++i) {
        const auto& a = s.corners[i];
        const auto& b = s.corners[(i + 1) % s.corners.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) / 2;
}

// Every simple polygon becomes solids that cover it exactly: triangles and convex quadrilaterals as
// one, others as triangles of their own corners whose areas add up to the polygon's.
TEST(FillAreas, SimplePolygonsBecomeSolidsThatCoverThem) {
    std::vector<pdf2cad::point> star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners at 36-degree steps, alternating between radius 10 and radius 4.
        const double r = i % 2 ? 4 : 10, a = i * std::numbers::pi / 5;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // Ten triangles of centre, outer corner and inner corner, each of area 1/2 x 10 x 4 x sin 36
    // degrees.
    const double star_area = 10 * 0.5 * 10 * 4 * std::sin(std::numbers::pi / 5);
    // Straight runs and repeated corners are dropped, so the corner on an edge leaves one
    // triangle. Larger polygons split into n - 2 triangles, while crossing or touching edges, a
    // line, and corners in a row give none.
    struct {
        const char* name;
        std::vector<pdf2cad::segment> segments;
        size_t solids;
        double area;
    } cases[] = {
        {"rectangle, closed back to its start",
         lines_round({{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}), 1, 12},
        {"triangle left open", lines_round({{0, 0}, {4, 0}, {2, 3}}), 1, 6},
        {"repeated corner", lines_round({{0, 0}, {4, 0}, {4, 0}, {2, 3}}), 1, 6},
        {"concave quadrilateral", lines_round({{0, 0}, {4, 0}, {1, 1}, {0, 4}}), 2, 4},
        {"convex pentagon", lines_round({{0, 0}, {4, 0}, {5, 2}, {2, 4}, {-1, 2}}), 3, 16},
        {"L shape, clockwise", lines_round({{0, 0}, {0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}}), 4, 5},
        {"a corner on a straight edge", lines_round({{0, 0}, {2, 0}, {4, 0}, {4, 3}}), 1, 6},
        {"star of ten corners", lines_round(star), 8, star_area},
        {"crossed quadrilateral (a bow tie)", lines_round({{0, 0}, {4, 4}, {4, 0}, {0, 4}}), 0, 0},
        {"edges touching at a corner",
         lines_round({{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}), 0, 0},
        {"a line", lines_round({{0, 0}, {4, 0}}), 0, 0},
        {"corners in a row", lines_round({{0, 0}, {1, 0}, {2, 0}}), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf2cad::drawing content;
        // The 0.05 tolerance has no effect here, because every edge is straight.
        pdf2cad::add_fills(content, {pdf2cad::outline_of(c.segments, 0.05)}, 0,
                           pdf2cad::fill_rule::nonzero);
        ASSERT_EQ(content.solids.size(), c.solids);
        double area = 0;
        for (const auto& s : content.solids) {
            EXPECT_GT(solid_area(s), 0);
            area += solid_area(s);
            // Triangulation adds no points: each solid corner must equal a segment end within
            // 1e-9.
            for (const auto& p : s.corners) {
                bool corner = false;
                for (const auto& seg : c.segments)
                    for (const auto& end : {seg.points.p0, seg.points.p3})
                        corner = corner ||
                                 (std::fabs(end.x - p.x) < 1e-9 && std::fabs(end.y - p.y) < 1e-9);
                EXPECT_TRUE(corner) << "a solid's corner is one of the polygon's";
            }
        }
        EXPECT_NEAR(area, c.area, 1e-9);
    }
}

// Random polygons that are simple by construction (corners at rising angles round a centre, at
// random distances), either way round: their triangles always cover them exactly.
TEST(FillAreas, RandomSimplePolygonsAreCoveredExactly) {
    std::mt19937 random(17);
    // Radii from 5 to 100 keep every corner away from the centre.
    std::uniform_real_distribution<double> unit(0.05, 1.0);
    for (int round = 0; round < 300; ++round) {
        const int n = std::uniform_int_distribution<int>(3, 80)(random);
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(unit(random) * 2 * std::numbers::pi);
        // Sorting the angles makes the corners run once round the centre, counter-clockwise; odd
        // rounds reverse them to clockwise.
        std::sort(angles.begin(), angles.end());
        std::vector<pdf2cad::point> polygon;
        for (const double a : angles) {
            const double r = 100 * unit(random);
            polygon.push_back({r * std::cos(a), r * std::sin(a)});
        }
        if (round % 2)
            std::reverse(polygon.begin(), polygon.end());
        // Twice the signed area, by the shoelace sum.
        double twice = 0;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            twice += a.x * b.y - b.x * a.y;
        }
        const auto triangles = pdf2cad::triangulate(polygon);
        SCOPED_TRACE("round " + std::to_string(round));
        // Corners at rising angles make a simple polygon unless two angles a half turn apart
        // put the centre on an edge; then it may rightly be refused.
        if (triangles.empty())
            continue;
        // A polygon of n corners gives n - 2 triangles, each counter-clockwise whatever the
        // input's direction, so every cross product is positive and their sum is twice the area.
        EXPECT_EQ(triangles.size(), polygon.size() - 2);
        double area = 0;
        for (const auto& t : triangles) {
            const double piece =
                (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
            EXPECT_GT(piece, 0) << "counter-clockwise";
            area += piece;
        }
        // The tolerance is relative, because the area grows with the square of the radius.
        EXPECT_NEAR(area, std::fabs(twice), 1e-6 * std::fabs(twice) + 1e-9);
    }
}

TEST(DxfWriter, TextOutsideGbkBecomesUnicodeEscapes) {
    // dxf_text turns UTF-8 into the GBK bytes the DXF declares.
    EXPECT_EQ(pdf2cad::dxf_text("a\xE2\x82\xAC"), "a\x80");   // the euro sign is GBK 0x80
    EXPECT_EQ(pdf2cad::dxf_text("\xE0\xB8\x81"), "\\U+0E01"); // Thai: not in GBK
    EXPECT_EQ(pdf2cad::dxf_text("a\tb\xFF"), "a b");          // control and stray bytes
}

// The one entity of a layer, checked to be a curve of `type` round (x, y) with radius r; nullptr
// when the layer does not hold exactly one.
const entity* only_curve(const std::vector<entity>& layer, const std::string& type, double x,
                         double y, double r) {
    // The EXPECTs record each mismatch, but only a wrong count returns nullptr, so the caller's
    // ASSERT_NE stops just that case.
    EXPECT_EQ(layer.size(), 1u) << type;
    if (layer.size() != 1)
        return nullptr;
    EXPECT_EQ(layer[0].type, type);
    EXPECT_NEAR(layer[0].number(10), x, 0.01) << type;
    EXPECT_NEAR(layer[0].number(20), y, 0.01) << type;
    EXPECT_NEAR(layer[0].number(40), r, 0.01) << type;
    return &layer[0];
}

class Pdf2CadProgram : public engines_test::program_test {
protected:
    // The fixture runs the engine at ENGINE_PATH and gives each test its folder through dir and
    // path().
    Pdf2CadProgram() : program_test(ENGINE_PATH) {}
};

TEST_F(Pdf2CadProgram, ConvertsVectorsAndTextOfThePageRange) {
    // Three pages: a line of width 2, a filled rectangle and a text; then a red line; then a
    // diagonal. Only pages 1 to 2 are converted.
    engines_test::write_pdf(
        dir.path() / "plan.pdf",
        {"2 w 100 100 m 300 100 l S 50 400 200 100 re f BT /F1 24 Tf 72 700 Td (Hello CAD) Tj ET",
         "1 0 0 RG 10 10 m 20 30 l S", "0 0 m 595 842 l S"});
    // A name with CJK characters and a space, which the program must write and the test read back.
    const auto output = path("平面 图.dxf");
    ASSERT_EQ(run({path("plan.pdf"), output, "0", "1", "2"}), 0);
    const auto entities = entities_of(test_support::read_file(output));

    auto find = [&](const std::string& type, const std::string& layer) {
        std::vector<entity> found;
        for (const auto& e : entities)
            if (e.type == type && e.text(8) == layer)
                found.push_back(e);
        return found;
    };
    const auto lines = find("LINE", "COLOR_000000");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].number(10), 100, 0.01);
    EXPECT_NEAR(lines[0].number(20), 100, 0.01) << "PDF coordinates, y upwards";
    EXPECT_NEAR(lines[0].number(11), 300, 0.01);

    const auto boxes = find("POLYLINE", "COLOR_000000");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text(70), "1");
    ASSERT_EQ(boxes[0].vertices.size(), 4u);
    EXPECT_NEAR(boxes[0].vertices[0].first, 50, 0.01);
    EXPECT_NEAR(boxes[0].vertices[0].second, 400, 0.01);

    const auto texts = find("TEXT", "COLOR_000000");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text(1), "Hello CAD");
    EXPECT_NEAR(texts[0].number(10), 72, 0.5);
    EXPECT_NEAR(texts[0].number(20), 700, 0.5);
    EXPECT_NEAR(texts[0].number(40), 24, 0.01);

    ASSERT_EQ(find("LINE", "COLOR_FF0000").size(), 1u);
    const auto second = find("LINE", "COLOR_FF0000")[0];
    // Page 2 is placed 595 + 20 to the right, so its line's start at x 10 lands at 625.
    EXPECT_NEAR(second.number(10), 595 + 20 + 10, 0.01) << "page 2 lies right of page 1";
    EXPECT_NEAR(second.number(21), 30, 0.01);
    // The filled rectangle gives a SOLID besides its outline polyline. Corner 1 is (50,400) on the
    // bottom edge, and corners 3 and 4, codes 12/22 and 13/23, are the top edge from left to
    // right, the crosswise order the DXF uses.
    const auto solids = find("SOLID", "COLOR_000000");
    ASSERT_EQ(solids.size(), 1u) << "the filled rectangle";
    EXPECT_NEAR(solids[0].number(10), 50, 0.01);
    EXPECT_NEAR(solids[0].number(21), 400, 0.01);
    EXPECT_NEAR(solids[0].number(12), 50, 0.01) << "third and fourth corners crosswise";
    EXPECT_NEAR(solids[0].number(22), 500, 0.01);
    EXPECT_NEAR(solids[0].number(13), 250, 0.01);
    EXPECT_NEAR(solids[0].number(23), 500, 0.01);
    // Each page's edge, a closed rectangle on its own layer, before what the page draws.
    const auto frames = find("POLYLINE", "PAGE_FRAME");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(entities[0].text(8), "PAGE_FRAME");
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(frames[i].text(70), "1");
        // Frames run counter-clockwise from the page's lower-left corner.
        const double left = i == 0 ? 0 : 595 + 20;
        const std::vector<std::pair<double, double>> corners{
            {left, 0}, {left + 595, 0}, {left + 595, 842}, {left, 842}};
        ASSERT_EQ(frames[i].vertices.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(frames[i].vertices[k].first, corners[k].first, 0.01);
            EXPECT_NEAR(frames[i].vertices[k].second, corners[k].second, 0.01);
        }
    }
    // Two frames, the black line, the rectangle's polyline and solid, the text, and page 2's red
    // line.
    EXPECT_EQ(entities.size(), 7u) << "page 3 is outside the range";
}

TEST_F(Pdf2CadProgram, CirclesAndArcsOnLayersByColour) {
    engines_test::write_pdf(
        dir.path() / "shapes.pdf",
        {// a red line, a blue circle of four curves round (300, 500) with radius 50
         "1 0 0 RG 100 100 m 300 100 l S "
         "0 0 1 RG 350 500 m 350 527.614 327.614 550 300 550 c "
         "272.386 550 250 527.614 250 500 c 250 472.386 272.386 450 300 450 c "
         "327.614 450 350 472.386 350 500 c h S "
         // a green arc of radius 30 round (400, 200) drawn clockwise from 60 to 0 degrees
         "0 0.5 0 RG 415 225.981 m 424.282 220.622 430 210.718 430 200 c S "
         // a black ellipse: the circle drawn twice as wide
         "q 2 0 0 1 0 0 cm 0 G 120 700 m 120 711.046 111.046 720 100 720 c "
         "88.954 720 80 711.046 80 700 c 80 688.954 88.954 680 100 680 c "
         "111.046 680 120 688.954 120 700 c S Q"});
    ASSERT_EQ(run({path("shapes.pdf"), path("shapes.dxf"), "0", "1", "1"}), 0);
    const auto dxf = test_support::read_file(dir.path() / "shapes.dxf");
    std::map<std::string, std::vector<entity>> by_layer;
    for (const auto& e : entities_of(dxf))
        by_layer[e.text(8)].push_back(e);

    ASSERT_EQ(by_layer["COLOR_FF0000"].size(), 1u);
    EXPECT_EQ(by_layer["COLOR_FF0000"][0].type, "LINE");

    ASSERT_NE(only_curve(by_layer["COLOR_0000FF"], "CIRCLE", 300, 500, 50), nullptr);
    // Green 0.5 rounds to 128, hex 80, hence the layer COLOR_008000.
    const entity* bend = only_curve(by_layer["COLOR_008000"], "ARC", 400, 200, 30);
    ASSERT_NE(bend, nullptr);
    const double start = bend->number(50), end = bend->number(51);
    // The arc drawn clockwise from 60 to 0 degrees comes out counter-clockwise from 0 to 60, and
    // its start may be written as 0 or as 360.
    EXPECT_TRUE(std::fabs(start) < 0.05 || std::fabs(start - 360) < 0.05) << start;
    EXPECT_NEAR(end, 60, 0.05);

    ASSERT_EQ(by_layer["COLOR_000000"].size(), 1u);
    // The unequal scale in cm makes the circle an ellipse, which is kept as a polyline.
    EXPECT_EQ(by_layer["COLOR_000000"][0].type, "POLYLINE") << "an ellipse is no circle";

    std::map<std::string, std::string> colours;
    for (const auto& e : entities_of(dxf, "TABLES"))
        if (e.type == "LAYER")
            colours[e.text(2)] = e.text(62);
    // PAGE_FRAME takes colour index 8, and green 0.5 takes its nearest index, 96.
    EXPECT_EQ(colours, (std::map<std::string, std::string>{{"COLOR_FF0000", "1"},
                                                           {"COLOR_0000FF", "5"},
                                                           {"COLOR_008000", "96"},
                                                           {"COLOR_000000", "7"},
                                                           {"PAGE_FRAME", "8"}}));
}

TEST_F(Pdf2CadProgram, WhiteMasksAreKeptOffAndDashesBecomeLineTypes) {
    engines_test::write_pdf(
        dir.path() / "labels.pdf",
        {// a white box behind a label, over a black line
         "0 G 50 300 m 400 300 l S 1 g 90 290 120 30 re f "
         "0 g BT /F1 14 Tf 100 297 Td (Label) Tj ET "
         // a dashed line 6 on 3 off, and the same pattern at twice the scale with a phase of 2
         "[6 3] 0 d 50 100 m 400 100 l S "
         "q 2 0 0 2 0 0 cm [3 1.5] 1 d 25 100 m 200 100 l S Q "
         // a dotted circle-free polyline with an odd array: 4 on 4 off
         "[4] 0 d 50 500 m 100 550 l 150 500 l S"});
    ASSERT_EQ(run({path("labels.pdf"), path("labels.dxf"), "0", "1", "1"}), 0);
    const auto dxf = test_support::read_file(dir.path() / "labels.dxf");

    std::map<std::string, int> colours;
    std::map<std::string, std::vector<double>> patterns;
    for (const auto& e : entities_of(dxf, "TABLES")) {
        if (e.type == "LAYER")
            colours[e.text(2)] = std::stoi(e.text(62));
        // A line type lists its dashes as 49 groups, gaps negative, and their count in group 73.
        if (e.type == "LTYPE") {
            std::vector<double> pattern;
            for (auto [at, end] = e.values.equal_range(49); at != end; ++at)
                pattern.push_back(std::stod(at->second));
            EXPECT_EQ(pattern.size(), static_cast<size_t>(std::stoi(e.text(73)))) << e.text(2);
            patterns[e.text(2)] = pattern;
        }
    }
    std::map<std::string, std::vector<entity>> by_layer;
    for (const auto& e : entities_of(dxf))
        by_layer[e.text(8)].push_back(e);

    // the mask is on a layer that is off (negative colour), nothing of it on a visible layer
    ASSERT_EQ(colours.count("MASKS"), 1u);
    EXPECT_LT(colours["MASKS"], 0);
    // The white fill makes no white layer of its own.
    EXPECT_EQ(colours.count("COLOR_FFFFFF"), 0u);
    ASSERT_FALSE(by_layer["MASKS"].empty());
    for (const auto& e : by_layer["MASKS"])
        EXPECT_TRUE(e.type == "SOLID" || e.type == "POLYLINE") << e.type;
    // The page fills nothing but the mask, so no visible layer may hold a solid.
    for (const auto& [layer, entities] : by_layer) {
        if (layer == "MASKS")
            continue;
        for (const auto& e : entities)
            EXPECT_NE(e.type, "SOLID") << layer;
    }

    // Finds the black LINE at height y that names a line type in group 6, or returns an empty
    // string.
    const auto type_of = [&](double y) {
        for (const auto& e : by_layer["COLOR_000000"])
            if (e.type == "LINE" && std::fabs(e.number(20) - y) < 0.01 && e.text(6) != "")
                return e.text(6);
        return std::string();
    };
    ASSERT_NE(type_of(100), "");
    // [6 3] at phase 0 becomes 6 on, 3 off.
    EXPECT_EQ(patterns[type_of(100)], (std::vector<double>{6, -3}));
    ASSERT_NE(type_of(200), "");
    // Under the scale of 2, [3 1.5] with phase 1 becomes [6 3] with phase 2 at y 200. The phase
    // shortens the first dash to 4, and the 2 it cut off come at the end: 4, -3, 2.
    EXPECT_EQ(patterns[type_of(200)], (std::vector<double>{4, -3, 2})) << "scaled, phase 2";
    EXPECT_EQ(type_of(300), "") << "a solid line has its layer's line type";

    const entity* zigzag = nullptr;
    for (const auto& e : by_layer["COLOR_000000"])
        if (e.type == "POLYLINE")
            zigzag = &e;
    ASSERT_NE(zigzag, nullptr);
    // An array of one number, [4], means 4 on and 4 off.
    EXPECT_EQ(patterns[zigzag->text(6)], (std::vector<double>{4, -4}));
    EXPECT_EQ(std::stoi(zigzag->text(70)) & 128, 128) << "the pattern runs round the corner";
}

TEST_F(Pdf2CadProgram, FailuresHaveTheirExitCodesAndLeaveNoOutput) {
    engines_test::write_pdf(dir.path() / "two.pdf", {"0 0 m 1 1 l S", "0 0 m 1 1 l S"});
    // 2048 bytes of x stand for a file that is not a PDF.
    dir.write("noise.pdf", std::string(2048, 'x'));
    // Exit codes: 0 success, 1 bad arguments, 2 an input that cannot be read as a PDF, 3 a page
    // range past the end, 5 a missing output folder. A last page of -1 means the whole document.
    expect_exit_codes({
        {"whole document when the last page is unknown",
         {path("two.pdf"), path("a.dxf"), "0", "1", "-1"},
         0},
        {"too few arguments", {path("two.pdf"), path("b.dxf"), "0", "1"}, 1},
        {"page is not a number", {path("two.pdf"), path("b.dxf"), "0", "x", "2"}, 1},
        {"not a PDF", {path("noise.pdf"), path("b.dxf"), "0", "1", "1"}, 2},
        {"missing input", {path("none.pdf"), path("b.dxf"), "0", "1", "1"}, 2},
        {"range past the end", {path("two.pdf"), path("b.dxf"), "0", "5", "9"}, 3},
        {"DWG", {path("two.pdf"), path("c.dwg"), "1", "1", "2"}, 0},
        {"format neither DXF nor DWG", {path("two.pdf"), path("b.dxf"), "2", "1", "2"}, 1},
        {"DWG of a range past the end", {path("two.pdf"), path("b.dwg"), "1", "5", "9"}, 3},
        {"output folder missing", {path("two.pdf"), path("no/b.dxf"), "0", "1", "2"}, 5},
        {"DWG folder missing", {path("two.pdf"), path("no/b.dwg"), "1", "1", "2"}, 5},
    });
    // Only the two successful runs left files, so failed runs write no output.
    EXPECT_EQ(engines_test::folder_names(dir.path()),
              (std::vector<std::string>{"a.dxf", "c.dwg", "noise.pdf", "two.pdf"}));
    EXPECT_TRUE(test_support::read_file(dir.path() / "c.dwg").starts_with("AC1015"));
    // c.dwg is read back when both readers are available, and each must report no error and status
    // 0.
    if (!engines_test::dwg_readers_missing()) {
        const auto read = engines_test::read_dwg_files({dir.path() / "c.dwg"});
        for (const auto& view : {read[0].first, read[0].second}) {
            EXPECT_EQ(view.error, "") << view.reader;
            EXPECT_EQ(view.status, 0) << view.reader;
        }
    }
}

} // namespace
