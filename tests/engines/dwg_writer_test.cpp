#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dwg/dwg_writer.h"
#include "dwg_bits/bit_reader.h"
#include "dwg_bits/crc.h"
#include "dwg_readback.h"
#include "engine_runner.h"
#include "pdf2cad/dxf_writer.h"
#include "pdf2cad/pdf_drawing.h"
#include "pdf_writer.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace {

using engines_test::cad_content;
using engines_test::cad_entity;

constexpr double kDxfPrecision = 6e-5; // the DXF writes four decimals
constexpr double kExact = 1e-6;

// What the readers should find for one entity of the drawing, in the writers' order.
std::vector<cad_entity> expected_entities(const pdf2cad::drawing& d) {
    auto layer = [&d](int index) { return d.layers[static_cast<size_t>(index)].name; };
    auto line_type = [&d](int index) {
        return index < 0 ? std::string() : d.line_types[static_cast<size_t>(index)].name;
    };
    std::vector<cad_entity> out;
    for (const auto& line : d.polylines) {
        if (line.points.size() < 2)
            continue;
        cad_entity e{line.points.size() == 2 && !line.closed ? "LINE" : "LWPOLYLINE",
                     layer(line.layer)};
        for (const auto& p : line.points)
            e.points.emplace_back(p.x, p.y);
        e.closed = line.closed;
        e.line_type = line_type(line.line_type);
        out.push_back(e);
    }
    for (const auto& area : d.solids) {
        cad_entity e{"SOLID", layer(area.layer)};
        const auto& c = area.corners;
        for (const auto& p : {c[0], c[1], c.size() == 4 ? c[3] : c[2], c[2]})
            e.points.emplace_back(p.x, p.y);
        out.push_back(e);
    }
    for (const auto& c : d.circles) {
        cad_entity e{"CIRCLE", layer(c.layer)};
        e.points = {{c.centre.x, c.centre.y}};
        e.radius = c.radius;
        e.line_type = line_type(c.line_type);
        out.push_back(e);
    }
    for (const auto& a : d.arcs) {
        cad_entity e{"ARC", layer(a.layer)};
        e.points = {{a.centre.x, a.centre.y}};
        e.radius = a.radius;
        e.start = a.start_angle;
        e.end = a.end_angle;
        e.line_type = line_type(a.line_type);
        out.push_back(e);
    }
    for (const auto& t : d.texts) {
        if (t.text.empty())
            continue;
        cad_entity e{"TEXT", layer(t.layer)};
        e.points = {{t.at.x, t.at.y}};
        e.text = platform::gbk_to_utf8(pdf2cad::dxf_text(t.text));
        e.height = t.height;
        e.angle = t.angle;
        out.push_back(e);
    }
    return out;
}

// Text with its \\U+XXXX escapes (characters GBK cannot hold) as the characters they stand for,
// as CAD programs and the readers show them.
std::string shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size()) {
            const auto code = static_cast<char32_t>(std::stoul(text.substr(i + 3, 4), nullptr, 16));
            out += platform::wide_to_utf8(std::wstring(1, static_cast<wchar_t>(code)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Angles compared on the circle: 360 is 0.
double angle_gap(double a, double b) {
    const double gap = std::fmod(std::fabs(a - b), 360.0);
    return std::min(gap, 360.0 - gap);
}

void expect_entity(const cad_entity& want, const cad_entity& got, double tolerance) {
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.layer, want.layer);
    EXPECT_EQ(got.line_type, want.line_type);
    EXPECT_EQ(got.colour, 256) << "BYLAYER";
    ASSERT_EQ(got.points.size(), want.points.size()) << want.type;
    for (size_t i = 0; i < want.points.size(); ++i) {
        EXPECT_NEAR(got.points[i].first, want.points[i].first, tolerance) << want.type << i;
        EXPECT_NEAR(got.points[i].second, want.points[i].second, tolerance) << want.type << i;
    }
    if (want.type == "LWPOLYLINE") {
        EXPECT_EQ(got.closed, want.closed);
    }
    EXPECT_NEAR(got.radius, want.radius, tolerance);
    if (want.type == "ARC") {
        EXPECT_LT(angle_gap(got.start, want.start), tolerance);
        EXPECT_LT(angle_gap(got.end, want.end), tolerance);
    }
    if (want.type == "TEXT") {
        EXPECT_EQ(shown(got.text), shown(want.text));
        EXPECT_NEAR(got.height, want.height, tolerance);
        EXPECT_LT(angle_gap(got.angle, want.angle), tolerance) << got.text;
    }
}

// A reader's view of a DWG against the same drawing's DXF: no fault, the DXF's layers (and
// layer "0") with their colours, and the same entities.
void expect_like_dxf(const cad_content& dwg, const cad_content& dxf, double tolerance) {
    SCOPED_TRACE(dwg.reader);
    ASSERT_EQ(dwg.error, "");
    EXPECT_EQ(dwg.status, 0);
    auto layers = dxf.layers;
    layers["0"] = 7;
    auto got = dwg.layers;
    for (auto& [name, colour] : got) {
        // libredwg reports a layer that is off without its colour index: its sign must agree.
        const auto want = layers.find(name);
        if (dwg.reader == "libredwg" && colour < 0 && want != layers.end() && want->second < 0)
            colour = want->second;
    }
    EXPECT_EQ(got, layers);
    ASSERT_EQ(dwg.entities.size(), dxf.entities.size());
    for (size_t i = 0; i < dxf.entities.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        expect_entity(dxf.entities[i], dwg.entities[i], tolerance);
    }
}

void expect_exactly(const cad_content& dwg, const pdf2cad::drawing& content) {
    SCOPED_TRACE(dwg.reader + " against the drawing");
    const auto want = expected_entities(content);
    ASSERT_EQ(dwg.entities.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        expect_entity(want[i], dwg.entities[i], kExact);
    }
}

class DwgReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = engines_test::dwg_readers_missing())
            GTEST_SKIP() << "cannot read DWG files back: " << *missing;
    }
    test_support::temp_dir dir;
};

TEST_F(DwgReadBack, BothReadersFindTheDrawingAndTheDxfContent) {
    pdf2cad::drawing content;
    content.layers = {{"COLOR_000000", 7}, {"COLOR_FF0000", 1}, {"COLOR_008000", 96}};
    content.polylines = {{{{0.125, -3.5}, {1e5 + 0.1, 2}}, false, 0},
                         {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true, 1},
                         {{{5, 5}, {6, 7}}, true, 2}, // a closed two-point path stays a polyline
                         {{{-1, -1}, {-1, -1.0000001}, {3, 3}}, false, 2},
                         {{{3, 3}}, false, 0}}; // a single point draws nothing
    content.solids = {{{{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 1}, {{{-1, -1}, {-2, -5}, {3, -4}}, 2}};
    content.circles = {{{5, 6}, 2.5, 1}};
    content.arcs = {{{1, 2}, 3, 270, 30, 0}, {{-7.25, 8}, 0.001, 0, 359.5, 2}};
    content.texts = {{{72, 700}, 24, 0, "Hello 中文 100%", 1},
                     {{10, 20}, 9.5, 90, "竖排 text", 0},
                     {{30, 40}, 12, -33.25, "倾斜的标注 A-1", 2},
                     {{0, 0}, 10, 0, "", 0}};
    const auto file = dir.write("drawing.dwg", dwg::write_dwg(content));
    const auto dxf = engines_test::read_dxf(pdf2cad::write_dxf(content));
    ASSERT_EQ(dxf.entities.size(), 12u);

    const auto read = engines_test::read_dwg_files({file});
    for (const auto& view : {read[0].first, read[0].second}) {
        expect_like_dxf(view, dxf, kDxfPrecision);
        expect_exactly(view, content);
    }
}

TEST_F(DwgReadBack, OverlongTextIsCutBetweenTwoCharacters) {
    pdf2cad::drawing content;
    content.layers = {{"COLOR_000000", 7}};
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "图";
    content.texts = {{{0, 0}, 10, 0, "a" + text, 0}};
    const auto file = dir.write("long.dwg", dwg::write_dwg(content));
    const auto read = engines_test::read_dwg_files({file});
    std::string cut = "a";
    for (int i = 0; i < 16383; ++i) // 32767 bytes of GBK at most
        cut += "图";
    for (const auto& view : {read[0].first, read[0].second}) {
        EXPECT_EQ(view.error, "") << view.reader;
        EXPECT_EQ(view.status, 0) << view.reader;
        ASSERT_EQ(view.entities.size(), 1u) << view.reader;
        EXPECT_EQ(view.entities[0].text, cut) << view.reader;
    }
}

// The second file header closes the file: its address is its own position, its locators are the
// file header's and its CRC holds; LibreDWG checks it, so a damaged copy is reported while the
// file as written reads without a fault (the test above and the random drawings below).
TEST(DwgSecondHeader, RepeatsTheFileHeaderAtTheEnd) {
    pdf2cad::drawing content;
    content.layers = {{"COLOR_000000", 7}};
    content.polylines = {{{{0, 0}, {10, 10}}, false, 0}};
    const auto file = dwg::write_dwg(content);
    const std::string start("\xD4\x7B\x21\xCE\x28\x93\x9F\xBF\x53\x24\x40\x09\x12\x3C\xAA\x01", 16);
    const std::string end("\x2B\x84\xDE\x31\xD7\x6C\x60\x40\xAC\xDB\xBF\xF6\xED\xC3\x55\xFE", 16);
    const auto at = file.rfind(start);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(file.substr(file.size() - 16), end);

    dwg_bits::bit_reader r(std::string_view(file).substr(at + 16));
    const auto size = r.rl();
    EXPECT_EQ(r.bl(), static_cast<std::int32_t>(at));
    std::string version;
    for (int i = 0; i < 11; ++i)
        version += static_cast<char>(r.rc());
    EXPECT_EQ(version, std::string("AC1015\0\0\0\0\0", 11));
    EXPECT_EQ(r.rc(), 0);
    EXPECT_EQ(r.rc(), 1);
    EXPECT_EQ(r.bs(), 0);
    EXPECT_EQ(r.rs(), 39) << "code page ANSI_936";
    ASSERT_EQ(r.bs(), 3);
    dwg_bits::bit_reader header(std::string_view(file).substr(0x15));
    ASSERT_EQ(header.rl(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("locator " + std::to_string(i));
        EXPECT_EQ(r.rc(), header.rc());
        EXPECT_EQ(static_cast<std::uint32_t>(r.bl()), header.rl());
        EXPECT_EQ(static_cast<std::uint32_t>(r.bl()), header.rl());
    }
    ASSERT_EQ(r.bs(), 14);
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < 14; ++i) {
        const auto bytes = r.rc();
        EXPECT_EQ(r.rc(), i);
        std::uint32_t value = 0;
        for (int k = 0; k < bytes; ++k)
            value = (value << 8) | r.rc();
        handles.push_back(value);
    }
    // Handle seed past every object (the line is the last), then the fixed table handles.
    EXPECT_EQ(handles[1], 1u) << "block control";
    EXPECT_EQ(handles[11], 11u) << "named objects";
    EXPECT_GT(handles[0], handles[13]);
    const auto crc_at = (r.bit_position() + 7) / 8;
    EXPECT_EQ(size, crc_at - 4);
    const auto body = std::string_view(file).substr(at + 16, crc_at);
    const auto crc =
        static_cast<std::uint16_t>(static_cast<unsigned char>(file[at + 16 + crc_at]) |
                                   static_cast<unsigned char>(file[at + 16 + crc_at + 1]) << 8);
    EXPECT_EQ(crc, dwg_bits::crc8(0xC0C1, body));
    EXPECT_EQ(at + 16 + crc_at + 2 + 8 + 16, file.size());
}

TEST_F(DwgReadBack, LibreDwgChecksTheSecondHeader) {
    pdf2cad::drawing content;
    content.layers = {{"COLOR_000000", 7}};
    content.polylines = {{{{0, 0}, {10, 10}}, false, 0}};
    const auto file = dwg::write_dwg(content);
    auto wrong_crc = file, too_long = file;
    wrong_crc[file.size() - 16 - 8 - 2] ^= 0x5A;
    const auto start = file.rfind(std::string("\xD4\x7B\x21\xCE", 4));
    too_long[start + 16 + 1] = '\x7F'; // the size's second byte: far past the end of the file
    const auto read =
        engines_test::read_dwg_files({dir.write("good.dwg", file), dir.write("crc.dwg", wrong_crc),
                                      dir.write("long.dwg", too_long)});
    EXPECT_EQ(read[0].first.status, 0);
    EXPECT_NE(read[1].first.status, 0) << "a wrong CRC of the second header is a fault";
    EXPECT_NE(read[2].first.status, 0) << "a size past the end of the file is a fault";
    for (const auto& [libredwg, libdxfrw] : read) {
        EXPECT_EQ(libredwg.error, "");
        EXPECT_EQ(libdxfrw.error, "");
        EXPECT_EQ(libdxfrw.status, 0) << "libdxfrw passes over the second header";
        EXPECT_EQ(libredwg.entities.size(), 1u);
    }
}

// A page of a technical drawing: lines, a circle, arcs, a filled area, Chinese and Latin text, some
// of it at an angle.
engines_test::page_content technical_page() {
    engines_test::page_content page;
    page.raw("1 w 0 G 50 50 m 545 50 l 545 792 l 50 792 l h S "
             "0.5 w 1 0 0 RG 100 600 m 400 600 l S 100 600 m 100 700 l S "
             "0 0 1 RG 350 400 m 350 427.614 327.614 450 300 450 c "
             "272.386 450 250 427.614 250 400 c 250 372.386 272.386 350 300 350 c "
             "327.614 350 350 372.386 350 400 c h S "
             "0 0.5 0 RG 415 225.981 m 424.282 220.622 430 210.718 430 200 c S "
             "0.8 0.8 0.8 rg 120 120 200 80 re f "
             "BT /F1 14 Tf 0 Tc 0.866025 0.5 -0.5 0.866025 150 300 Tm (Section A-A) Tj ET "
             "BT /F1 10 Tf 0 Tc 0 1 -1 0 520 100 Tm (SCALE 1:50) Tj ET");
    page.cjk(100, 80, 18, u"技术要求：未注圆角R2");
    page.raw("BT /F4 12 Tf 0 Tc 0.707107 0.707107 -0.707107 0.707107 200 500 Tm <659C9762> Tj ET");
    return page;
}

TEST_F(DwgReadBack, ATechnicalDrawingPageBecomesTheSameDwgAsDxf) {
    const auto pdf = dir.path() / "plan.pdf";
    engines_test::write_pdf(pdf, {technical_page(), "0 0 m 100 100 l S"});
    const auto drawing = dir.path() / "plan.dwg", dxf = dir.path() / "plan.dxf";
    ASSERT_EQ(
        engines_test::run_engine(ENGINE_PATH, {pdf.string(), drawing.string(), "1", "1", "2"}), 0);
    ASSERT_EQ(engines_test::run_engine(ENGINE_PATH, {pdf.string(), dxf.string(), "0", "1", "2"}),
              0);
    const auto from_dxf = engines_test::read_dxf(test_support::read_file(dxf));
    const auto model = pdf2cad::read_pdf(pdf, 1, 2);
    ASSERT_EQ(model.status, pdf2cad::read_status::ok);

    std::map<std::string, int> kinds;
    for (const auto& e : from_dxf.entities)
        ++kinds[e.type];
    EXPECT_GE(kinds["LINE"], 3);
    EXPECT_EQ(kinds["CIRCLE"], 1);
    EXPECT_EQ(kinds["ARC"], 1);
    EXPECT_GE(kinds["LWPOLYLINE"], 2) << "the frame and the filled area's outline";
    EXPECT_EQ(kinds["SOLID"], 1) << "the filled area";
    EXPECT_GE(kinds["TEXT"], 4);
    bool chinese = false, turned = false;
    for (const auto& e : from_dxf.entities) {
        chinese = chinese || e.text.find("技术要求") != std::string::npos;
        turned = turned || (e.type == "TEXT" && std::fabs(e.angle) > 1);
    }
    EXPECT_TRUE(chinese);
    EXPECT_TRUE(turned);
    // The two pages' frames, grey on a layer of their own, which both readers must find as well.
    EXPECT_EQ(from_dxf.layers.at("PAGE_FRAME"), 8);
    std::vector<cad_entity> frames;
    for (const auto& e : from_dxf.entities)
        if (e.layer == "PAGE_FRAME")
            frames.push_back(e);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].type, "LWPOLYLINE");
    EXPECT_TRUE(frames[1].closed);
    EXPECT_EQ(frames[1].points, (std::vector<std::pair<double, double>>{
                                    {615, 0}, {1210, 0}, {1210, 842}, {615, 842}}));

    const auto read = engines_test::read_dwg_files({drawing});
    for (const auto& view : {read[0].first, read[0].second}) {
        expect_like_dxf(view, from_dxf, kDxfPrecision);
        expect_exactly(view, model.content);
    }
}

// White masks on the layer MASKS, which is off, and dashed strokes: the DWG has the DXF's layers
// (MASKS with its negative colour) and entities, each dashed one with the DXF's line type.
TEST_F(DwgReadBack, MasksStayOffAndDashedStrokesHaveTheDxfLineTypes) {
    const auto pdf = dir.path() / "labels.pdf";
    engines_test::write_pdf(pdf, {"0 G 50 300 m 400 300 l S 1 g 90 290 120 30 re f "
                                  "0 g BT /F1 14 Tf 100 297 Td (Label) Tj ET "
                                  "[6 3] 0 d 50 100 m 400 100 l S "
                                  "[4] 0 d 50 500 m 100 550 l 150 500 l S "
                                  "[2 1] 0 d 300 400 m 300 427.6 277.6 450 250 450 c S"});
    const auto drawing = dir.path() / "labels.dwg", dxf = dir.path() / "labels.dxf";
    ASSERT_EQ(
        engines_test::run_engine(ENGINE_PATH, {pdf.string(), drawing.string(), "1", "1", "1"}), 0);
    ASSERT_EQ(engines_test::run_engine(ENGINE_PATH, {pdf.string(), dxf.string(), "0", "1", "1"}),
              0);
    const auto from_dxf = engines_test::read_dxf(test_support::read_file(dxf));
    ASSERT_EQ(from_dxf.layers.count("MASKS"), 1u);
    EXPECT_LT(from_dxf.layers.at("MASKS"), 0);
    std::map<std::string, std::string> dashed; // entity type to line type
    for (const auto& e : from_dxf.entities)
        if (!e.line_type.empty())
            dashed[e.type] = e.line_type;
    EXPECT_EQ(dashed.size(), 3u) << "a dashed line, polyline and arc";

    const auto read = engines_test::read_dwg_files({drawing});
    for (const auto& view : {read[0].first, read[0].second})
        expect_like_dxf(view, from_dxf, kDxfPrecision);
}

// Concave fills (an L and a five-pointed star) become SOLID triangles that cover them, the same in
// the DXF and in the DWG as both readers see it; their outlines stay polylines.
TEST_F(DwgReadBack, ConcaveFillsBecomeTheSameSolidTrianglesInBothFormats) {
    std::string star = "0.8 0 0 rg ";
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 20 : 50, a = std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star += std::to_string(400 + r * std::cos(a)) + " " +
                std::to_string(500 + r * std::sin(a)) + (i == 0 ? " m " : " l ");
    }
    const auto pdf = dir.path() / "fills.pdf";
    engines_test::write_pdf(pdf, {"0 0 1 rg 100 100 m 100 300 l 150 300 l 150 150 l 300 150 l "
                                  "300 100 l h f " +
                                  star + "h f"});
    const auto drawing = dir.path() / "fills.dwg", dxf = dir.path() / "fills.dxf";
    ASSERT_EQ(
        engines_test::run_engine(ENGINE_PATH, {pdf.string(), drawing.string(), "1", "1", "1"}), 0);
    ASSERT_EQ(engines_test::run_engine(ENGINE_PATH, {pdf.string(), dxf.string(), "0", "1", "1"}),
              0);
    const auto from_dxf = engines_test::read_dxf(test_support::read_file(dxf));
    std::map<std::string, int> solids, outlines;
    std::map<std::string, double> area;
    for (const auto& e : from_dxf.entities) {
        if (e.type == "LWPOLYLINE")
            ++outlines[e.layer];
        if (e.type != "SOLID")
            continue;
        ++solids[e.layer];
        // DXF corners run 1, 2, 4, 3 round the area.
        const auto& p = e.points;
        const std::pair<double, double> round[] = {p[0], p[1], p[3], p[2]};
        double twice = 0;
        for (int i = 0; i < 4; ++i)
            twice += round[i].first * round[(i + 1) % 4].second -
                     round[(i + 1) % 4].first * round[i].second;
        area[e.layer] += std::fabs(twice) / 2;
    }
    EXPECT_EQ(solids["COLOR_0000FF"], 4) << "six corners, four triangles";
    EXPECT_EQ(solids["COLOR_CC0000"], 8) << "ten corners, eight triangles";
    EXPECT_NEAR(area["COLOR_0000FF"], 200 * 50 + 150 * 50, 0.01);
    EXPECT_NEAR(area["COLOR_CC0000"], 10 * 0.5 * 50 * 20 * std::sin(std::numbers::pi / 5), 0.05);
    EXPECT_EQ(outlines["COLOR_0000FF"], 1);
    EXPECT_EQ(outlines["COLOR_CC0000"], 1);

    const auto read = engines_test::read_dwg_files({drawing});
    for (const auto& view : {read[0].first, read[0].second})
        expect_like_dxf(view, from_dxf, kDxfPrecision);
}

// Random drawings: every part of every kind, dashed line types, coordinates far and near, many
// layers (past the 255 that a bit short holds in a byte), text in both scripts; the readers must
// take each file without a fault and find all of it.
pdf2cad::drawing random_drawing(std::mt19937& random, int entity_scale) {
    std::uniform_real_distribution<double> coordinate(-1e5, 1e5), small(-2, 2), angle(0, 360);
    std::uniform_int_distribution<int> count(0, entity_scale), points(1, 40), coin(0, 1);
    pdf2cad::drawing d;
    const int layers = std::uniform_int_distribution<int>(1, 300)(random);
    for (int i = 0; i < layers; ++i)
        d.layers.push_back({"COLOR_" + std::to_string(100000 + i),
                            std::uniform_int_distribution<int>(1, 255)(random)});
    auto layer = [&] { return std::uniform_int_distribution<int>(0, layers - 1)(random); };
    const int types = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < types; ++i) {
        pdf2cad::line_type type{"DASHED_" + std::to_string(i + 1), {}};
        for (int n = 2 * std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n)
            type.pattern.push_back(n % 2 ? -std::fabs(small(random)) : std::fabs(small(random)));
        d.line_types.push_back(type);
    }
    auto line_type = [&] { return std::uniform_int_distribution<int>(-1, types - 1)(random); };
    auto at = [&] {
        return coin(random) ? pdf2cad::point{coordinate(random), coordinate(random)}
                            : pdf2cad::point{small(random), small(random)};
    };
    for (int i = count(random); i > 0; --i) {
        pdf2cad::polyline line{{}, coin(random) == 1, layer(), line_type()};
        for (int n = points(random); n > 0; --n)
            line.points.push_back(coin(random) && !line.points.empty()
                                      ? pdf2cad::point{line.points.back().x, small(random)}
                                      : at());
        d.polylines.push_back(line);
    }
    for (int i = count(random); i > 0; --i) {
        const auto a = at();
        const double w = std::fabs(small(random)) + 0.5;
        d.solids.push_back({coin(random)
                                ? std::vector<pdf2cad::point>{a, {a.x + w, a.y}, {a.x, a.y + w}}
                                : std::vector<pdf2cad::point>{a,
                                                              {a.x + w, a.y},
                                                              {a.x + w, a.y + w},
                                                              {a.x, a.y + w}},
                            layer()});
    }
    for (int i = count(random); i > 0; --i)
        d.circles.push_back({at(), std::fabs(small(random)) + 0.01, layer(), line_type()});
    for (int i = count(random); i > 0; --i)
        d.arcs.push_back({at(), std::fabs(coordinate(random)) + 1, angle(random), angle(random),
                          layer(), line_type()});
    const char* words[] = {"A", "图纸", "Ø 12", "第 3 页", "x%y", "比例 1:100"};
    for (int i = count(random); i > 0; --i)
        d.texts.push_back({at(), std::fabs(small(random)) + 1, angle(random) - 180,
                           words[std::uniform_int_distribution<int>(0, 5)(random)], layer()});
    return d;
}

TEST_F(DwgReadBack, RandomDrawingsAlwaysReadBackWhole) {
    std::mt19937 random(20261214);
    std::vector<pdf2cad::drawing> drawings;
    for (int i = 0; i < 24; ++i)
        drawings.push_back(random_drawing(random, 30));
    drawings.push_back(random_drawing(random, 1500)); // an object map of several sections
    drawings.push_back({});                           // nothing at all
    std::vector<std::filesystem::path> files;
    for (size_t i = 0; i < drawings.size(); ++i) {
        files.push_back(
            dir.write("random" + std::to_string(i) + ".dwg", dwg::write_dwg(drawings[i])));
    }
    const auto read = engines_test::read_dwg_files(files);
    for (size_t i = 0; i < drawings.size(); ++i) {
        SCOPED_TRACE("drawing " + std::to_string(i));
        for (const auto& view : {read[i].first, read[i].second}) {
            SCOPED_TRACE(view.reader);
            ASSERT_EQ(view.error, "");
            EXPECT_EQ(view.status, 0);
            EXPECT_EQ(view.layers.size(), drawings[i].layers.size() + 1);
            expect_exactly(view, drawings[i]);
        }
    }
}

} // namespace
