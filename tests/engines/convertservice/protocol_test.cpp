// The service's side of the protocol for requests it cannot serve: no answer without a task id,
// a coded failure for anything else, and the service goes on serving.

#include "documents.h"
#include "pdf_writer.h"
#include "service_fixture.h"

namespace convertservice_test {
namespace {

class Protocol : public ServiceTest {
protected:
    // `body` with "{task}" replaced by the task's id.
    std::optional<S_RPC_RESULT> raw(const std::string& body,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return client_->send_raw(
            [&body](int task) {
                std::string text = body;
                for (auto at = text.find("{task}"); at != std::string::npos;
                     at = text.find("{task}"))
                    text.replace(at, 6, std::to_string(task));
                return make_message(kFinalResult, text);
            },
            timeout);
    }
};

TEST_F(Protocol, BadRequestsAreAnsweredWithTheirCodes) {
    const struct {
        const char* name;
        std::string body;
        int func;
        int code;
    } cases[] = {
        {"unknown function", R"({"iTaskID":{task},"iFuncID":109})", 109, 5},
        {"text where a number belongs",
         R"({"iTaskID":{task},"iFuncID":100,"iExportFormat":"11","p1":"/a.pdf","p2":"/a.txt"})",
         100, 9},
        {"count with a bad member answers as damaged", R"({"iTaskID":{task},"iFuncID":104,"p1":7})",
         104, -2},
        {"conversion without paths", R"({"iTaskID":{task},"iFuncID":100,"iExportFormat":11})", 100,
         9},
        {"unknown PDF operation",
         R"({"iTaskID":{task},"iFuncID":105,"iPdfOption":799,"p1":"/a.pdf","p2":"/b.pdf"})", 105,
         5},
    };
    for (const auto& c : cases) {
        const auto r = raw(c.body);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->iFuncID, c.func) << c.name;
        EXPECT_EQ(r->iReturnValue, c.code) << c.name << ": " << r->strMsg;
        EXPECT_FALSE(r->strMsg.empty()) << c.name;
    }
}

TEST_F(Protocol, RequestsWithoutATaskIdGetNoAnswerAndTheServiceGoesOn) {
    // nothing to wait for but the absence of an answer: a short wait, then the next request
    EXPECT_FALSE(
        client_->send_raw([](int) { return S_RPC_MESSAGE{}; }, std::chrono::milliseconds(300)));
    EXPECT_FALSE(raw("this is not JSON", std::chrono::milliseconds(300)));
    engines_test::write_pdf(path("one.pdf"), {text_page({{72, 700, "one"}})});
    EXPECT_EQ(call(RPC_PDF_PAGE_COUNT, s_pdf_path_request{gbk(path("one.pdf"))}).iReturnValue, 1);
}

TEST_F(Protocol, MessagesAreUtf8AndNameTheFileInTheProgramsText) {
    engines_test::write_pdf(path("one.pdf"), {text_page({{72, 700, "one"}})});
    const auto r =
        call(RPC_PDF_MERGE, s_pdf_merge_request{{gbk(path("one.pdf")), gbk(path("缺少 文件.pdf"))},
                                                gbk(path("merged.pdf")),
                                                {}});
    EXPECT_EQ(r.iReturnValue, 1);
    // sent as UTF-8, read by the service link into GBK
    EXPECT_NE(r.strMsg.find(platform::utf8_to_gbk("缺少 文件.pdf")), std::string::npos) << r.strMsg;
}

} // namespace
} // namespace convertservice_test
