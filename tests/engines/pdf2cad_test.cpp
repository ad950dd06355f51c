#include <cmath>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "engine_runner.h"
#include "pdf2cad/dxf_writer.h"
#include "pdf_content_fixture.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace {

// One DXF entity of the ENTITIES section; a POLYLINE carries its vertices.
struct entity {
    std::string type;
    std::multimap<int, std::string> values;
    std::vector<std::pair<double, double>> vertices;

    std::string text(int code) const {
        const auto found = values.find(code);
        return found == values.end() ? "" : found->second;
    }
    double number(int code) const { return std::stod(text(code)); }
};

std::vector<entity> entities_of(const std::string& dxf) {
    std::istringstream in(dxf);
    std::vector<std::pair<int, std::string>> pairs;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        pairs.emplace_back(std::stoi(code), value);
    std::vector<entity> entities;
    bool inside = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [group, text] = pairs[i];
        if (group == 2 && text == "ENTITIES")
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
    content.layers = {"PAGE_1", "PAGE_2"};
    content.polylines = {{{{0, 0}, {10, 5}}, false, 0},
                         {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true, 1},
                         {{{3, 3}}, false, 0}}; // a single point draws nothing
    content.texts = {{{72, 700}, 24, 90, "Hi 中文 100%^", 1}};
    const auto dxf = pdf2cad::write_dxf(content);
    EXPECT_NE(dxf.find("AC1009"), std::string::npos);
    EXPECT_NE(dxf.find("ANSI_936"), std::string::npos);
    EXPECT_TRUE(dxf.ends_with("0\nEOF\n"));

    const auto entities = entities_of(dxf);
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(entities[0].type, "LINE");
    EXPECT_EQ(entities[0].text(8), "PAGE_1");
    EXPECT_EQ(entities[0].number(11), 10.0);
    EXPECT_EQ(entities[0].number(21), 5.0);
    EXPECT_EQ(entities[1].type, "POLYLINE");
    EXPECT_EQ(entities[1].text(8), "PAGE_2");
    EXPECT_EQ(entities[1].text(70), "1") << "closed";
    EXPECT_EQ(entities[1].vertices.size(), 4u);
    EXPECT_EQ(entities[2].type, "TEXT");
    EXPECT_EQ(entities[2].number(40), 24.0);
    EXPECT_EQ(entities[2].number(50), 90.0);
    EXPECT_EQ(entities[2].text(1), platform::utf8_to_gbk("Hi 中文 100%%%^ "));
}

TEST(DxfWriter, TextOutsideGbkBecomesUnicodeEscapes) {
    EXPECT_EQ(pdf2cad::dxf_text("a\xE2\x82\xAC"), "a\x80");   // the euro sign is GBK 0x80
    EXPECT_EQ(pdf2cad::dxf_text("\xE0\xB8\x81"), "\\U+0E01"); // Thai: not in GBK
    EXPECT_EQ(pdf2cad::dxf_text("a\tb\xFF"), "a b");          // control and stray bytes
}

class Pdf2CadProgram : public ::testing::Test {
protected:
    int run(const std::vector<std::string>& arguments) {
        return engines_test::run_engine(ENGINE_PATH, arguments);
    }
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }

    test_support::temp_dir dir;
};

TEST_F(Pdf2CadProgram, ConvertsVectorsAndTextOfThePageRange) {
    engines_test::write_pdf(
        dir.path() / "plan.pdf",
        {"2 w 100 100 m 300 100 l S 50 400 200 100 re f BT /F1 24 Tf 72 700 Td (Hello CAD) Tj ET",
         "10 10 m 20 30 l S", "0 0 m 595 842 l S"});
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
    const auto lines = find("LINE", "PAGE_1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].number(10), 100, 0.01);
    EXPECT_NEAR(lines[0].number(20), 100, 0.01) << "PDF coordinates, y upwards";
    EXPECT_NEAR(lines[0].number(11), 300, 0.01);

    const auto boxes = find("POLYLINE", "PAGE_1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text(70), "1");
    ASSERT_EQ(boxes[0].vertices.size(), 4u);
    EXPECT_NEAR(boxes[0].vertices[0].first, 50, 0.01);
    EXPECT_NEAR(boxes[0].vertices[0].second, 400, 0.01);

    const auto texts = find("TEXT", "PAGE_1");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text(1), "Hello CAD");
    EXPECT_NEAR(texts[0].number(10), 72, 0.5);
    EXPECT_NEAR(texts[0].number(20), 700, 0.5);
    EXPECT_NEAR(texts[0].number(40), 24, 0.01);

    const auto second = find("LINE", "PAGE_2");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0].number(10), 595 + 20 + 10, 0.01) << "page 2 lies right of page 1";
    EXPECT_TRUE(find("LINE", "PAGE_3").empty()) << "page 3 is outside the range";
}

TEST_F(Pdf2CadProgram, FailuresHaveTheirExitCodesAndLeaveNoOutput) {
    engines_test::write_pdf(dir.path() / "two.pdf", {"0 0 m 1 1 l S", "0 0 m 1 1 l S"});
    dir.write("noise.pdf", std::string(2048, 'x'));
    struct {
        const char* name;
        std::vector<std::string> arguments;
        int exit_code;
    } const cases[] = {
        {"whole document when the last page is unknown",
         {path("two.pdf"), path("a.dxf"), "0", "1", "-1"},
         0},
        {"too few arguments", {path("two.pdf"), path("b.dxf"), "0", "1"}, 1},
        {"page is not a number", {path("two.pdf"), path("b.dxf"), "0", "x", "2"}, 1},
        {"not a PDF", {path("noise.pdf"), path("b.dxf"), "0", "1", "1"}, 2},
        {"missing input", {path("none.pdf"), path("b.dxf"), "0", "1", "1"}, 2},
        {"range past the end", {path("two.pdf"), path("b.dxf"), "0", "5", "9"}, 3},
        {"DWG", {path("two.pdf"), path("b.dwg"), "1", "1", "2"}, 4},
        {"output folder missing", {path("two.pdf"), path("no/b.dxf"), "0", "1", "2"}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.arguments), c.exit_code) << c.name;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.dxf", "noise.pdf", "two.pdf"}));
}

} // namespace
