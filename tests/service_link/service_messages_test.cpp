#include <gtest/gtest.h>
#include <json/json.h>

#include "service_link/service_messages.h"
#include "support/temp_dir.h"

namespace {

Json::Value parse_body(const S_RPC_MESSAGE& message) {
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    const char* begin = message.body.data();
    EXPECT_TRUE(reader->parse(begin, begin + message.body.size(), &root, &errors)) << errors;
    return root;
}

std::string library_styled(const Json::Value& root) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Json::StyledWriter().write(root);
#pragma GCC diagnostic pop
}

class ServiceMessages : public ::testing::Test {
protected:
    test_support::temp_dir dir;
    std::string pdf = dir.gbk() + "in.pdf";
    void SetUp() override { dir.write("in.pdf", "%PDF-1.4"); }
};

TEST_F(ServiceMessages, PageCountRequestIsTheStyledTextToTheByte) {
    const auto message = build_request(RPC_PDF_PAGE_COUNT, 1000, s_pdf_path_request{pdf});
    const std::string expected =
        "{\n   \"iFuncID\" : 104,\n   \"iTaskID\" : 1000,\n   \"p1\" : \"" + pdf + "\"\n}\n";
    EXPECT_EQ(message.body, expected);
    EXPECT_EQ(message.length, static_cast<int>(expected.size()));
    EXPECT_EQ(message.kind, 0);
    EXPECT_EQ(std::string(message.magic.data(), 6), "tessal");
}

TEST_F(ServiceMessages, MergeListsStartAsNullAndNestOnTheirOwnLines) {
    s_pdf_merge_request merge{{"a.pdf", "b.pdf", "c.pdf"}, "out.pdf", {{}, {2, 3}, {}}};
    const auto message = build_request(RPC_PDF_MERGE, 1001, merge);
    EXPECT_EQ(message.body, "{\n"
                            "   \"iFuncID\" : 106,\n"
                            "   \"iTaskID\" : 1001,\n"
                            "   \"p1\" : [ \"a.pdf\", \"b.pdf\", \"c.pdf\" ],\n"
                            "   \"p2\" : \"out.pdf\",\n"
                            "   \"p3\" : [\n"
                            "      null,\n"
                            "      [ 2, 3 ],\n"
                            "      null\n"
                            "   ]\n"
                            "}\n");
}

// Every builder with ASCII texts: the layout is exactly what jsoncpp's own StyledWriter makes of
// the same document, long arrays and escapes included.
TEST_F(ServiceMessages, EveryBuilderMatchesTheLibraryStyledWriter) {
    std::vector<int> many(40);
    for (int i = 0; i < 40; ++i) {
        many[i] = 1000 + i;
    }
    s_pdf_tool_options split;
    split.split_mode = 1;
    split.split_positions = {3, 7};
    s_pdf_tool_options pass;
    pass.password = "p\"w\\d\t\x01";
    const std::vector<S_RPC_MESSAGE> messages = {
        build_request(100, 1, s_pdf_to_other_request{FORMAT_PNG, pdf, "o.png", {1, 2}, {}}),
        build_request(100, 2, s_pdf_to_other_request{FORMAT_DOCX, pdf, "o.docx", many, {}}),
        build_request(101, 3, s_office_to_pdf_request{INPUT_EXCEL, "a.xls", "a.pdf", {}, "", true}),
        build_request(102, 4, s_images_to_pdf_request{{"a.png", "b.jpg"}, "o.pdf", true, 1, true}),
        build_request(103, 5, s_office_page_count_request{INPUT_POWERPOINT, "a.pptx"}),
        build_request(105, 6, s_pdf_operation_request{PDF_OP_SPLIT, pdf, "out/", {4}, split}),
        build_request(105, 7, s_pdf_operation_request{PDF_OP_ENCRYPT, pdf, "e.pdf", {}, pass}),
        build_request(106, 8, s_pdf_merge_request{{"a", "b"}, "m.pdf", {{1}, {}}}),
        build_request(110, 9, s_pdf_to_jpeg_pages_request{pdf, "ocr/", {2}}),
        build_request(111, 10, s_image_to_jpeg_request{pdf, "x.jpg"}),
    };
    for (const auto& message : messages) {
        ASSERT_FALSE(message.body.empty());
        EXPECT_EQ(message.body, library_styled(parse_body(message)));
    }
}

TEST_F(ServiceMessages, PdfToOtherSendsTheOptionsOfItsFormatOnly) {
    struct row {
        int format;
        const char* p4; // "" absent
        bool has_p5;
    };
    const row rows[] = {
        {FORMAT_DOC, "easy", false},  {FORMAT_DOCX, "easy", false},  {FORMAT_PPTX, "easy", false},
        {FORMAT_XLS, "sheet", false}, {FORMAT_XLSX, "sheet", false}, {FORMAT_JPG, "image", true},
        {FORMAT_PNG, "image", true},  {FORMAT_BMP, "image", true},   {FORMAT_TIFF, "image", true},
        {FORMAT_TXT, "", false},      {FORMAT_HTML, "", false},      {FORMAT_DXF, "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        s_pdf_to_other_options options{true, false, true, 300};
        const auto root = parse_body(build_request(
            RPC_PDF_TO_OTHER, 1, s_pdf_to_other_request{r.format, pdf, "o", {}, options}));
        EXPECT_EQ(root["iExportFormat"].asInt(), r.format);
        EXPECT_FALSE(root.isMember("p3")); // no excluded pages
        EXPECT_EQ(root.isMember("p4"), *r.p4 != '\0');
        if (std::string(r.p4) == "easy" || std::string(r.p4) == "image") {
            EXPECT_TRUE(root["p4"].isBool() && root["p4"].asBool());
        } else if (std::string(r.p4) == "sheet") {
            EXPECT_TRUE(root["p4"].isBool() && !root["p4"].asBool());
        }
        EXPECT_EQ(root.isMember("p5"), r.has_p5);
        if (r.has_p5) {
            EXPECT_EQ(root["p5"].asInt(), 300);
        }
    }
}

TEST_F(ServiceMessages, OfficeToPdfFourthMemberDependsOnTheInputKind) {
    const auto word = parse_body(
        build_request(101, 1, s_office_to_pdf_request{INPUT_WORD, "a", "b", {}, "", false}));
    EXPECT_TRUE(word["p4"].isString());
    EXPECT_EQ(word["p4"].asString(), "");
    EXPECT_TRUE(word.isMember("p3"));
    EXPECT_TRUE(word["p3"].isNull());
    const auto excel = parse_body(
        build_request(101, 1, s_office_to_pdf_request{INPUT_EXCEL, "a", "b", {1, 3}, "", true}));
    EXPECT_TRUE(excel["p4"].isBool());
    EXPECT_EQ(excel["p3"].size(), 2u);
    const auto ppt = parse_body(
        build_request(101, 1, s_office_to_pdf_request{INPUT_POWERPOINT, "a", "b", {}, "", false}));
    EXPECT_FALSE(ppt.isMember("p4"));
}

TEST_F(ServiceMessages, PdfOperationMembersPerOperation) {
    struct row {
        int operation;
        std::vector<std::string> keys;
    };
    const row rows[] = {
        {PDF_OP_SPLIT, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2", "p3", "p4", "p5", "p6"}},
        {PDF_OP_COMPRESS, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2", "p3", "p4", "p5"}},
        {PDF_OP_EXTRACT_IMAGES, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2", "p3", "p4"}},
        {PDF_OP_DECRYPT, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2", "p3"}},
        {PDF_OP_ENCRYPT, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2", "p3"}},
        {PDF_OP_MERGE, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2"}},
        {42, {"iFuncID", "iPdfOption", "iTaskID", "p1", "p2"}},
    };
    s_pdf_tool_options options;
    options.password = "secret";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.operation);
        const auto root = parse_body(build_request(
            RPC_PDF_OPERATION, 1, s_pdf_operation_request{r.operation, pdf, "o", {}, options}));
        EXPECT_EQ(root.getMemberNames(), r.keys);
        if (r.operation == PDF_OP_DECRYPT) {
            EXPECT_EQ(root["p3"].asString(), "secret");
        }
        if (r.operation == PDF_OP_SPLIT) {
            EXPECT_TRUE(root["p3"].isNull());
            EXPECT_TRUE(root["p6"].isNull());
            EXPECT_EQ(root["p5"].asInt(), 1);
        }
        if (r.operation == PDF_OP_COMPRESS) {
            EXPECT_EQ(root["p5"].asInt(), 30);
        }
        if (r.operation == PDF_OP_EXTRACT_IMAGES) {
            EXPECT_EQ(root["p4"].asString(), "jpg");
        }
    }
}

TEST_F(ServiceMessages, CheckedInputsThatDoNotExistLeaveTheRequestEmpty) {
    const std::string missing = dir.gbk() + "missing.pdf";
    const std::vector<S_RPC_MESSAGE> empty = {
        build_request(RPC_PDF_PAGE_COUNT, 1, s_pdf_path_request{missing}),
        build_request(RPC_PDF_IS_SCANNED, 1, s_pdf_path_request{missing}),
        build_request(RPC_PDF_OPERATION, 1,
                      s_pdf_operation_request{PDF_OP_SPLIT, missing, "o", {}, {}}),
        build_request(RPC_PDF_TO_JPEG_PAGES, 1, s_pdf_to_jpeg_pages_request{missing, "d", {}}),
        build_request(RPC_IMAGE_TO_JPEG, 1, s_image_to_jpeg_request{missing, "o.jpg"}),
    };
    for (const auto& message : empty) {
        EXPECT_EQ(message.length, 0);
        EXPECT_TRUE(message.body.empty());
        EXPECT_EQ(encode_frame(message).size(), kRpcHeaderSize);
    }
    // Unchecked functions are sent whatever the input.
    EXPECT_FALSE(
        build_request(RPC_PDF_TO_OTHER, 1, s_pdf_to_other_request{FORMAT_TXT, missing, "o", {}, {}})
            .body.empty());
}

TEST_F(ServiceMessages, GbkPathsGoInAsTheirBytesAndSurviveAByteParser) {
    // "中文" and "誠" in GBK; the second character's trail byte is a backslash.
    const std::string name = "\xD6\xD0\xCE\xC4\xD5\x5C.pdf";
    const auto message =
        build_request(RPC_OFFICE_PAGE_COUNT, 1, s_office_page_count_request{INPUT_WORD, name});
    EXPECT_NE(message.body.find("\"\xD6\xD0\xCE\xC4\xD5\x5C\x5C.pdf\""), std::string::npos);
    EXPECT_EQ(parse_body(message)["p1"].asString(), name);
}

S_RPC_MESSAGE result_frame(std::int32_t kind, const std::string& body) {
    return make_message(kind, body);
}

TEST(ParseResult, ReadsTheMembersAndTheKind) {
    const auto result =
        parse_result(build_result(kProgressNotice, 1003, 100, 7, "\xE4\xB8\xAD\xE6\x96\x87"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->iKind, 1);
    EXPECT_EQ(result->iTaskID, 1003);
    EXPECT_EQ(result->iFuncID, 100);
    EXPECT_EQ(result->iReturnValue, 7);
    EXPECT_EQ(result->strMsg, "\xD6\xD0\xCE\xC4"); // GBK
    EXPECT_FALSE(result->bCancelled);
}

TEST(ParseResult, DropRules) {
    struct row {
        const char* name;
        std::string body;
        bool kept;
        int task;
        std::string msg;
    };
    const row rows[] = {
        {"not json", "not json at all", true, 0, ""},
        {"empty body", "", true, 0, ""},
        {"absent members", R"({"iTaskID":1005})", true, 1005, ""},
        {"null members", R"({"iTaskID":1005,"strMsg":null,"iReturnValue":null})", true, 1005, ""},
        {"truncated", R"({"iTaskID":1005,"strMsg":"ab)", true, 0, ""},
        {"return value as text", R"({"iTaskID":1005,"iReturnValue":"1"})", false, 0, ""},
        {"task id as object", R"({"iTaskID":{}})", false, 0, ""},
        {"message as array", R"({"iTaskID":1,"strMsg":[1]})", false, 0, ""},
        {"root array", R"([1,2])", false, 0, ""},
        {"escaped chinese", R"({"iTaskID":2,"strMsg":"\u4e2d"})", true, 2, "\xD6\xD0"},
        {"utf8 with backslash trail in gbk", "{\"iTaskID\":3,\"strMsg\":\"\xE8\xAA\xA0\"}", true, 3,
         "\xD5\x5C"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto result = parse_result(result_frame(0, r.body));
        ASSERT_EQ(result.has_value(), r.kept);
        if (r.kept) {
            EXPECT_EQ(result->iTaskID, r.task);
            EXPECT_EQ(result->strMsg, r.msg);
        }
    }
}

TEST(ParseResult, ReadsOnlyTheAnnouncedLength) {
    auto message = result_frame(0, R"({"iTaskID":1007}garbage)");
    message.length = 16;
    const auto result = parse_result(message);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->iTaskID, 1007);
}

TEST(FormatExtension, EveryCode) {
    const std::pair<int, const char*> rows[] = {
        {7, "doc"},  {8, "docx"}, {9, "xls"},  {10, "xlsx"}, {11, "txt"},  {12, "pptx"},
        {13, "jpg"}, {14, "png"}, {15, "bmp"}, {16, "tiff"}, {17, "html"}, {18, "dwg"},
        {19, "dxf"}, {20, "bak"}, {6, "bak"},  {0, "bak"},   {-1, "bak"},
    };
    for (const auto& [code, extension] : rows) {
        EXPECT_EQ(format_extension(code), extension) << code;
    }
}

} // namespace
