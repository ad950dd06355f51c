// The service reads back exactly what the workbench's builders write.

#include <gtest/gtest.h>

#include "service_link/service_requests.h"

namespace {

// Records a failure if the parse was not ok, and std::get throws std::bad_variant_access when the
// arguments hold another request type, so a parse into the wrong kind also fails the test.
template <typename T>
const T& args_of(const s_parsed_request& parsed) {
    EXPECT_EQ(parsed.status, request_status::ok) << parsed.error;
    return std::get<T>(parsed.request.args);
}

TEST(ServiceRequests, PdfToOtherRoundTripKeepsGbkBytesAndOptions) {
    const std::string gbk_path = "/tmp/\xD6\xD0\xCE\xC4 a.pdf"; // "中文 a.pdf" in GBK
    // The path holds non-ASCII bytes that must come back byte for byte, with no re-encoding on the
    // way through the builder and the parser.
    s_pdf_to_other_request sent{FORMAT_PNG, gbk_path, "/tmp/out/a.png", {2, 3}, {}};
    sent.options.one_image = true;
    const auto parsed = parse_request(build_request(RPC_PDF_TO_OTHER, 1234, sent));
    const auto& got = args_of<s_pdf_to_other_request>(parsed);
    EXPECT_EQ(parsed.request.task_id, 1234);
    EXPECT_EQ(parsed.request.func_id, RPC_PDF_TO_OTHER);
    EXPECT_EQ(got.input, gbk_path);
    EXPECT_EQ(got.excluded_pages, (std::vector<int>{2, 3}));
    EXPECT_TRUE(got.options.one_image);
    // image_setting is never set on sent, yet it is expected to read back as 300.
    EXPECT_EQ(got.options.image_setting, 300);
}

TEST(ServiceRequests, OperationsReadTheMembersOfTheirOperation) {
    // 105 is sent only for an input that exists
    s_pdf_operation_request split{PDF_OP_SPLIT, "/", "/o/a.pdf", {4}, {}};
    split.options.split_mode = 1;
    split.options.split_positions = {20, 50};
    const auto s =
        args_of<s_pdf_operation_request>(parse_request(build_request(RPC_PDF_OPERATION, 1, split)));
    EXPECT_EQ(s.options.split_mode, 1);
    EXPECT_EQ(s.options.split_positions, (std::vector<int>{20, 50}));
    EXPECT_EQ(s.excluded_pages, (std::vector<int>{4}));

    s_pdf_operation_request encrypt{PDF_OP_ENCRYPT, "/", "/o.pdf", {}, {}};
    // Only byte equality with the sent password is checked, so any change of encoding in the round
    // trip would fail here.
    encrypt.options.password = "\xC3\xDC\xC2\xEB"; // "密码"
    const auto e = args_of<s_pdf_operation_request>(
        parse_request(build_request(RPC_PDF_OPERATION, 2, encrypt)));
    EXPECT_EQ(e.options.password, encrypt.options.password);

    const auto merge = args_of<s_pdf_merge_request>(parse_request(build_request(
        RPC_PDF_MERGE, 3,
        s_pdf_merge_request{{"/a.pdf", "/b.pdf", "/c.pdf"}, "/m.pdf", {{}, {2, 3}, {}}})));
    // One list of excluded pages per input, matched by position, so the empty first and last lists
    // must survive for the middle one to stay with "/b.pdf".
    EXPECT_EQ(merge.excluded_pages, (std::vector<std::vector<int>>{{}, {2, 3}, {}}));

    const auto office = args_of<s_office_to_pdf_request>(parse_request(
        build_request(RPC_OFFICE_TO_PDF, 4,
                      s_office_to_pdf_request{INPUT_EXCEL, "/a.xlsx", "/a.pdf", {}, "", true})));
    EXPECT_TRUE(office.one_page);
}

TEST(ServiceRequests, EmptyUnreadableAndUnknown) {
    // A default message carries no body at all, which is told apart from a body that is present
    // but not JSON.
    EXPECT_EQ(parse_request(S_RPC_MESSAGE{}).status, request_status::empty);

    const auto not_json = parse_request(make_message(0, "not json"));
    EXPECT_EQ(not_json.status, request_status::unreadable);
    // No id could be read, so task_id stays 0 and there is no task to answer.
    EXPECT_EQ(not_json.request.task_id, 0);

    // the ids are read before the bad member, so the failure can be answered
    const auto wrong = parse_request(make_message(0, R"({"iTaskID":7,"iFuncID":104,"p1":5})"));
    EXPECT_EQ(wrong.status, request_status::unreadable);
    EXPECT_EQ(wrong.request.task_id, 7);

    const auto unknown = parse_request(make_message(0, R"({"iTaskID":8,"iFuncID":109})"));
    // A function id the parser does not know still parses as ok, with no arguments in the variant;
    // rejecting it is left to the service, which protocol_test expects to answer with a code.
    EXPECT_EQ(unknown.status, request_status::ok);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(unknown.request.args));
}

} // namespace
