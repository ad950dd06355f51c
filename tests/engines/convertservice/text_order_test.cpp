// PDF to text and HTML read in the editable Word file's order: columns whole, whatever gaps they
// share; the HTML document's pages, escaping and pictures.

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

namespace fs = std::filesystem;

class TextOrder : public ServiceTest {
protected:
    void SetUp() override { fs::create_directories(path("out")); }

    std::string convert(int format, const std::string& pdf, const std::string& output,
                        std::vector<int> excluded = {}) {
        const auto r =
            call(RPC_PDF_TO_OTHER,
                 s_pdf_to_other_request{
                     format, gbk(path(pdf)), gbk(path(output)), std::move(excluded), {}});
        EXPECT_EQ(r.iReturnValue, 0) << output << ": " << r.strMsg;
        return read_bytes(path(output));
    }
};

// A title centred over the gutter joins both columns in a reading that cuts the page into bands;
// both columns break at the same height, so such a reading takes the upper halves of both
// columns before the lower ones.
engines_test::page_content two_columns_with_a_shared_gap() {
    engines_test::page_content page;
    page.text(220, 60, 16, "Shared Gap Title");
    for (int i = 0; i < 20; ++i) {
        const double top = 110 + i * 13 + (i >= 10 ? 40 : 0);
        const std::string n = (i < 9 ? "0" : "") + std::to_string(i + 1);
        page.text(56, top, 10, "left" + n + " words of the first column here");
        page.text(306, top, 10, "right" + n + " words of the second column too");
    }
    return page;
}

TEST_F(TextOrder, TextAndHtmlKeepEachColumnWholeWhereBothBreakAtTheSameHeight) {
    engines_test::write_pdf(path("columns.pdf"), {two_columns_with_a_shared_gap()});
    for (const auto& [format, name] :
         {std::pair{FORMAT_TXT, "out/columns.txt"}, std::pair{FORMAT_HTML, "out/columns.html"}}) {
        const std::string text = convert(format, "columns.pdf", name);
        std::vector<std::string> words{"Shared Gap Title"};
        for (const char* side : {"left", "right"})
            for (int i = 1; i <= 20; ++i)
                words.push_back(side + std::string(i < 10 ? "0" : "") + std::to_string(i));
        size_t at = 0;
        for (const auto& w : words) {
            const size_t found = text.find(w, at);
            ASSERT_NE(found, std::string::npos) << name << ": " << w << " out of order\n" << text;
            at = found;
        }
    }
}

TEST_F(TextOrder, HtmlNamesItsPagesByTheirNumbersEscapesTextAndCarriesPictures) {
    engines_test::page_content second;
    second.text(72, 100, 12, "Fish & <chips> \"daily\"").image(72, 200, 200, 100);
    engines_test::write_pdf(path("two.pdf"),
                            {engines_test::page_content().text(72, 100, 12, "First page"), second});

    const std::string html = convert(FORMAT_HTML, "two.pdf", "out/two.html", {1});
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("id=\"page2\""), std::string::npos);
    EXPECT_EQ(html.find("id=\"page1\""), std::string::npos);
    EXPECT_EQ(html.find("First page"), std::string::npos);
    EXPECT_NE(html.find("Fish &amp; &lt;chips&gt; &quot;daily&quot;"), std::string::npos) << html;
    EXPECT_NE(html.find("<img alt=\"\" style=\"width:200.0pt\" src=\"data:image/png;base64,iVBOR"),
              std::string::npos);
    EXPECT_NE(html.rfind("</html>\n"), std::string::npos);

    const std::string text = convert(FORMAT_TXT, "two.pdf", "out/two.txt");
    EXPECT_EQ(text, "First page\n\fFish & <chips> \"daily\"\n\f");
}

} // namespace
} // namespace convertservice_test
