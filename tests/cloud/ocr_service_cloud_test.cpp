// COcrService's cloud recognition against the recording server (standing in for the API server,
// object storage and the download server at once) and the real conversion service.

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/ocr_requests.h"
#include "cloud/ocr_service.h"
#include "cloud_fixture.h"
#include "foundation/folders.h"
#include "foundation/install_settings.h"
#include "ocr_fixture.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using test_support::canned_reply;
using test_support::recorded_request;
namespace fs = std::filesystem;

// The fields the recognition reads from a job item of either tab.
struct image_item {
    int index = 0;
    std::string source_path;
    std::string output_path;
    // 19 gives a Word document and 20 an Excel one; an_excel_image_asks_for_function_2 sends 20.
    int convtype = 19;
};

// Pages page_begin to page_end, both included; an_excluded_page drops out of total_page and is not
// signed.
struct pdf_item {
    int index = 0;
    std::string source_path;
    std::string output_path;
    int page_begin = 1;
    int page_end = 1;
    std::vector<int> excluded_pages;
    int convtype = 1;
};

constexpr const char* kCreate = "/api/ocr/create_task";
constexpr const char* kSign = "/api/ocr/oss_sign";
constexpr const char* kQuery = "/api/ocr/query_task_abbyy";
constexpr const char* kUpload = "/"; // the upload host is the server with no path
constexpr const char* kResult = "/files/result.docx";
constexpr const char* kDocument = "PK\x03\x04 the recognised document";

// These fields come back as the upload's first six form parts, in the order checked in the first
// test; its task_id 77 matches task_reply.
const std::string kSignReply =
    R"({"success":true,"data":{"task_id":77,"OSSAccessKeyId":"AKID-1","policy":"cG9saWN5",)"
    R"("signature":"c2ln/+=","server":"https://oss.example","key":"ocr/77/page.jpg",)"
    R"("success_action_status":201,"callback":"Y2FsbGJhY2s="}})";

// An empty download_url sends the job on to signing, upload and polling, while a filled one makes
// it download at once, with no upload.
std::string task_reply(const std::string& download_url) {
    return R"({"success":true,"data":{"task_id":77,"download_url":")" + download_url + R"("}})";
}

// In answer_whole_task, code 202 means not yet and 200 means done, with the document's URL.
std::string query_reply(int code, const std::string& url) {
    return R"({"success":true,"data":{"code":)" + std::to_string(code) + R"(,"download_url":")" +
           url + R"("}})";
}

// Each job gets a new index above 500; page images are kept per index under zoomdir_dir(), and the
// local tests start at 900.
int next_index() {
    static int index = 500;
    return ++index;
}

class ocr_cloud_test : public cloud_testing::cloud_test {
protected:
    void SetUp() override {
        cloud_test::SetUp();
        auto settings = foundation::install_settings();
        settings.ocr_cloud = true;
        foundation::replace_install_settings(settings);
        // Built after the settings change, with the real service and the work folder, in GBK, as
        // its helper folder.
        ocr = std::make_shared<COcrService>(ocr_testing::real_service(), work.gbk());
    }

    // A task that needs one upload, answers "not yet" once, then names the document.
    void answer_whole_task() {
        // With no download_url in this reply the job goes on to sign, upload and poll.
        server.answer(kCreate, {.body = task_reply("")});
        server.answer(kSign, {.body = kSignReply});
        server.answer(kUpload, {.status = 201, .body = "", .content_type = "text/plain"});
        // The replies come in turn, 202 then 200 with the result URL, so polling takes two rounds.
        server.answer_sequence(kQuery,
                               {{.body = query_reply(202, "")},
                                {.body = query_reply(200, server.url("files/result.docx"))}});
        server.answer(kResult, {.body = kDocument, .content_type = "application/octet-stream"});
    }

    std::shared_ptr<image_item> image(int convtype = 19) {
        // The picture is drawn once per work folder and reused by later calls in the same test.
        if (!fs::exists(work.path() / "page.png"))
            ocr_testing::write_text_png(work.path() / "page.png", {"Kalpora reads this"});
        // Every image job writes out.docx, which output() reads.
        return std::make_shared<image_item>(
            image_item{next_index(), platform::gbk_path(work.path() / "page.png"),
                       platform::gbk_path(work.path() / "out.docx"), convtype});
    }

    std::shared_ptr<pdf_item> pdf(int pages, int convtype = 1) {
        // One file per page count, so pdf(3) writes and reuses doc3.pdf.
        const auto file = work.path() / ("doc" + std::to_string(pages) + ".pdf");
        if (!fs::exists(file))
            ocr_testing::write_text_pdf(file, pages);
        return std::make_shared<pdf_item>(pdf_item{next_index(),
                                                   platform::gbk_path(file),
                                                   platform::gbk_path(work.path() / "out.xlsx"),
                                                   1,
                                                   pages,
                                                   {},
                                                   convtype});
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& request : server.requests())
            out.push_back(request.path);
        return out;
    }

    std::string output() const { return test_support::read_file(work.path() / "out.docx"); }

    test_support::temp_dir work;
    std::shared_ptr<COcrService> ocr;
};

TEST_F(ocr_cloud_test, an_image_is_uploaded_polled_and_its_document_downloaded) {
    answer_whole_task();
    const auto item = image();

    ASSERT_EQ(ocr->image_to_document(item), 0);

    // Create, sign, upload, two polls (202 then 200), download.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{kCreate, kSign, kUpload, kQuery, kQuery, kResult}));
    EXPECT_EQ(output(), kDocument);
    const auto requests = server.requests();
    // A single image is one page with range "1-1" and func_id 1 for convtype 19; file_md5 is
    // checked against this file's own MD5 of the source.
    EXPECT_EQ(requests[0].body,
              R"({"total_page":1,"ocr_type":"2","page_range":"1-1","func_id":1,"file_md5":")" +
                  ocr_testing::md5_hex(work.path() / "page.png") + R"("})");
    const auto [width, height] = ocr_testing::png_size(work.path() / "page.png");
    // The sign request carries the source PNG's size as read from its header.
    EXPECT_EQ(requests[1].body, R"({"task_id":77,"page":1,"width":)" + std::to_string(width) +
                                    R"(,"height":)" + std::to_string(height) + "}");
    // The first poll goes out at once, with cost_time 0.
    EXPECT_EQ(requests[3].body, R"({"task_id":77,"cost_time":0})");
    // The next round follows a second's pause: whole seconds since polling began.
    const std::string second = R"({"task_id":77,"cost_time":)";
    // rfind(prefix, 0) == 0 checks that the body starts with the prefix.
    ASSERT_EQ(requests[4].body.rfind(second, 0), 0u) << requests[4].body;
    EXPECT_GE(std::stoi(requests[4].body.substr(second.size())), 1) << requests[4].body;

    // The upload is a form of seven parts: the six signed fields, then the file.
    const auto& parts = requests[2].parts;
    ASSERT_EQ(parts.size(), 7u);
    const std::vector<std::pair<std::string, std::string>> fields{
        {"OSSAccessKeyId", "AKID-1"}, {"callback", "Y2FsbGJhY2s="},
        {"key", "ocr/77/page.jpg"},   {"policy", "cG9saWN5"},
        {"signature", "c2ln/+="},     {"success_action_status", "201"}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(parts[i].name, fields[i].first);
        EXPECT_EQ(parts[i].content, fields[i].second);
    }
    EXPECT_EQ(parts[6].name, "file");
    const auto jpeg =
        platform::native_path(utility::zoomdir_dir() + std::to_string(item->index) + ".jpg");
    EXPECT_EQ(parts[6].content, test_support::read_file(jpeg));
    EXPECT_EQ(parts[6].content.substr(0, 2), "\xFF\xD8");
}

TEST_F(ocr_cloud_test, an_excel_image_asks_for_function_2) {
    // A filled download_url skips upload and polling, so only create_task's body is checked.
    server.answer(kCreate, {.body = task_reply(server.url("files/result.docx"))});
    server.answer(kResult, {.body = kDocument});
    ASSERT_EQ(ocr->image_to_document(image(20)), 0);
    EXPECT_NE(server.requests()[0].body.find(R"("func_id":2,)"), std::string::npos);
}

TEST_F(ocr_cloud_test, an_existing_document_is_downloaded_without_any_upload) {
    server.answer(kCreate, {.body = task_reply(server.url("files/result.docx"))});
    server.answer(kResult, {.body = kDocument});

    EXPECT_EQ(ocr->image_to_document(image()), 0);
    // Only create and download happen: no sign, upload or query.
    EXPECT_EQ(paths(), (std::vector<std::string>{kCreate, kResult}));
    EXPECT_EQ(output(), kDocument);

    // The create reply still names the document, so the PDF job downloads at once too; requests_to
    // counts over the whole test.
    server.answer(kResult, {.body = "second"});
    EXPECT_EQ(ocr->pdf_to_document(pdf(2), false), 0);
    EXPECT_EQ(server.requests_to(kSign).size(), 0u);
    EXPECT_EQ(server.requests_to(kQuery).size(), 0u);
}

TEST_F(ocr_cloud_test, pdf_pages_are_signed_and_uploaded_in_order_under_one_task) {
    answer_whole_task();
    auto item = pdf(3, 2);

    // true, the one-sheet choice, goes out as option 0; the next test passes false and gets option
    // 1.
    ASSERT_EQ(ocr->pdf_to_document(item, true), 0);

    const auto requests = server.requests();
    // Unlike the image body, ocr_type here is a number, and an option field follows.
    EXPECT_EQ(requests[0].body, R"({"total_page":3,"ocr_type":2,"page_range":"1-3","func_id":2,)"
                                R"("file_md5":")" +
                                    ocr_testing::md5_hex(platform::native_path(item->source_path)) +
                                    R"(","option":0})");
    const auto signs = server.requests_to(kSign);
    ASSERT_EQ(signs.size(), 3u);
    // One signature per page, with pages 1 to 3 in that order.
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(signs[page - 1].body.find(R"({"task_id":77,"page":)" + std::to_string(page) +
                                            R"(,"width":)"),
                  std::string::npos)
            << signs[page - 1].body;
    EXPECT_EQ(server.requests_to(kUpload).size(), 3u);
    // Signing and uploading alternate page by page: sign, upload, sign, and so on.
    EXPECT_EQ(paths()[1], kSign);
    EXPECT_EQ(paths()[2], kUpload);
    EXPECT_EQ(paths()[3], kSign);
}

TEST_F(ocr_cloud_test, excluded_pages_are_neither_rendered_nor_counted) {
    answer_whole_task();
    auto item = pdf(3);
    // Excluding page 2 of 3 leaves two pages rendered, counted and signed.
    item->excluded_pages = {2};

    ASSERT_EQ(ocr->pdf_to_document(item, false), 0);
    EXPECT_NE(server.requests()[0].body.find(R"({"total_page":2,)"), std::string::npos);
    EXPECT_NE(server.requests()[0].body.find(R"("func_id":1,)"), std::string::npos);
    EXPECT_NE(server.requests()[0].body.find(R"("option":1})"), std::string::npos);
    EXPECT_EQ(server.requests_to(kSign).size(), 2u);
}

// Each failing step, with the code of the image and of the PDF operation.
TEST_F(ocr_cloud_test, each_failing_step_gives_its_own_code) {
    // closed is used as a URL that ends in '/': "api/" is appended for the API base, and the last
    // character is dropped for the upload host.
    const std::string closed = cloud_testing::closed_address();
    struct failure_case {
        const char* name;
        std::function<void()> arrange;
        int image_code;
        int pdf_code;
    };
    // Each PDF code is one below the image code for the same step; a refused create_task, for
    // example, gives -4 for an image and -5 for a PDF.
    const std::vector<failure_case> cases{
        {"create_task unreachable",
         [&] {
             auto s = foundation::install_settings();
             s.api_base_url = closed + "api/";
             foundation::replace_install_settings(s);
         },
         -3, -4},
        {"create_task refused", [&] { server.answer(kCreate, {.body = R"({"success":false})"}); },
         -4, -5},
        {"create_task not JSON", [&] { server.answer(kCreate, {.body = "<html>"}); }, -4, -5},
        {"create_task task id a text",
         [&] { server.answer(kCreate, {.body = R"({"success":true,"data":{"task_id":"77"}})"}); },
         -4, -5},
        {"signature refused", [&] { server.answer(kSign, {.body = R"({"success":false})"}); }, -5,
         -6},
        {"signature not JSON", [&] { server.answer(kSign, {.status = 500, .body = "oops"}); }, -5,
         -6},
        {"upload host unreachable",
         [&] {
             auto s = foundation::install_settings();
             s.oss_upload_host = closed.substr(0, closed.size() - 1);
             foundation::replace_install_settings(s);
         },
         -5, -6},
        {"query unreachable",
         [&] {
             // The task is made and the page uploaded; then the API server is gone.
             server.answer_with(kUpload, [closed](const recorded_request&) {
                 auto s = foundation::install_settings();
                 s.api_base_url = closed + "api/";
                 foundation::replace_install_settings(s);
                 return canned_reply{.status = 204};
             });
         },
         -6, -7},
        {"download unreachable",
         [&] { server.answer(kQuery, {.body = query_reply(200, closed + "files/result.docx")}); },
         -7, -8},
        {"download address not http",
         [&] { server.answer(kQuery, {.body = query_reply(200, "file:///etc/passwd")}); }, -7, -8},
    };
    for (const auto& c : cases) {
        for (const bool as_pdf : {false, true}) {
            // Each round restores the server address and cloud mode that an earlier case may have
            // changed, registers the whole task again, then lets the case replace one step.
            cloud_testing::use_server(server.url());
            auto s = foundation::install_settings();
            s.ocr_cloud = true;
            foundation::replace_install_settings(s);
            answer_whole_task();
            c.arrange();
            // A new service per round, so nothing from an earlier round carries over.
            auto fresh = std::make_shared<COcrService>(ocr_testing::real_service(), work.gbk());
            const int code =
                as_pdf ? fresh->pdf_to_document(pdf(1), false) : fresh->image_to_document(image());
            EXPECT_EQ(code, as_pdf ? c.pdf_code : c.image_code)
                << c.name << (as_pdf ? " (PDF)" : " (image)");
        }
    }
}

TEST_F(ocr_cloud_test, a_source_the_service_cannot_read_gives_2_before_any_request) {
    work.write("broken.png", "not a picture");
    auto item = image();
    item->source_path = platform::gbk_path(work.path() / "broken.png");
    // The unreadable source gives -2 before anything is sent, for a PDF job as well.
    EXPECT_EQ(ocr->image_to_document(item), -2);
    auto broken_pdf = pdf(1);
    broken_pdf->source_path = item->source_path;
    EXPECT_EQ(ocr->pdf_to_document(broken_pdf, false), -2);
    EXPECT_TRUE(server.requests().empty());
    // A failure leaves the stop flag clear.
    EXPECT_FALSE(*ocr->stop_flag);
}

TEST_F(ocr_cloud_test, a_poll_that_never_reaches_200_ends_when_the_job_is_stopped) {
    answer_whole_task();
    // The flag is set while the first query is served, and the reply is still 202, so only the
    // stop ends the polling.
    server.answer_with(kQuery, [flag = ocr->stop_flag](const recorded_request&) {
        *flag = true; // the user cancels while the task is being polled
        return canned_reply{.body = query_reply(202, "")};
    });
    // A stop during polling gives the polling step's code, -6 for an image.
    EXPECT_EQ(ocr->image_to_document(image()), -6);
    EXPECT_EQ(server.requests_to(kQuery).size(), 1u);
    EXPECT_TRUE(server.requests_to(kResult).empty());
}

TEST_F(ocr_cloud_test, a_stop_during_an_upload_takes_effect_at_the_first_poll) {
    answer_whole_task();
    server.answer_with(kUpload, [flag = ocr->stop_flag](const recorded_request&) {
        *flag = true;
        return canned_reply{.status = 204};
    });
    server.answer(kQuery, {.body = query_reply(202, "")});
    // -7 is the PDF form of the polling code.
    EXPECT_EQ(ocr->pdf_to_document(pdf(2), false), -7);
    // Both pages went up (a stop does not cut a transfer short), then one round of polling.
    EXPECT_EQ(server.requests_to(kUpload).size(), 2u);
    EXPECT_EQ(server.requests_to(kQuery).size(), 1u);
}

TEST_F(ocr_cloud_test, a_stop_during_the_download_lets_it_finish) {
    answer_whole_task();
    server.answer_with(kResult, [flag = ocr->stop_flag](const recorded_request&) {
        *flag = true;
        return canned_reply{.body = kDocument};
    });
    // A stop that comes during the download still gives 0, with the document written.
    EXPECT_EQ(ocr->image_to_document(image()), 0);
    EXPECT_TRUE(*ocr->stop_flag); // the caller sees the stop and reports nothing
}

// The tab stops a job by its flag; the service's own cancel marks the job's results cancelled.
// Either way the job ends with -1 once the service answers, and nothing goes to the server.
TEST_F(ocr_cloud_test, a_stop_while_the_service_makes_page_images_gives_1) {
    ocr_testing::late_service late(1500);
    // The file only has to exist, since a missing source fails at once with -2.
    const auto source = work.write("photo.png", "a picture");
    for (const bool by_service : {false, true}) {
        for (const bool as_pdf : {false, true}) {
            auto job = std::make_shared<COcrService>(*late.service, work.gbk());
            // A change in next_task_id shows that the job has sent its request; the loop waits for
            // it, at most 10 s, before stopping the job.
            const auto before = late.service->next_task_id();
            const int index = next_index();
            const std::string path = platform::gbk_path(source);
            auto running = std::async(std::launch::async, [&] {
                // These overloads take the job by value and a pool pointer, null here.
                return as_pdf ? job->pdf_to_document(
                                    cloud::OcrPdfJob{index, path, "o.docx", 1, 1, {}, 1}, false,
                                    nullptr)
                              : job->image_to_document(
                                    cloud::OcrImageJob{index, path, "o.docx", 19}, nullptr);
            });
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (late.service->next_task_id() == before &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            if (by_service)
                late.service->cancel_rpc_tasks_of_item(index);
            else
                *job->stop_flag = true;
            ASSERT_EQ(running.wait_for(20s), std::future_status::ready) << "the job did not end";
            // Both ways of stopping end with -1 and leave the job's stop flag set.
            EXPECT_EQ(running.get(), -1);
            EXPECT_TRUE(*job->stop_flag);
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ocr_cloud_test, a_source_gone_before_its_job_fails_without_waiting_for_the_service) {
    auto item = image();
    item->source_path = work.gbk() + "gone.png";
    // A missing source gives -2, like an unreadable one.
    EXPECT_EQ(ocr->image_to_document(item), -2);
    auto gone_pdf = pdf(1);
    gone_pdf->source_path = work.gbk() + "gone.pdf";
    EXPECT_EQ(ocr->pdf_to_document(gone_pdf, false), -2);
}

TEST_F(ocr_cloud_test, a_page_the_decoder_rejects_is_never_signed) {
    server.answer(kSign, {.body = kSignReply});
    server.answer(kUpload, {.status = 204});
    // A frame header of 200 x 100 pixels between the start and end markers.
    const std::string header("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x64\x00\xC8\x03"
                             "\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                             23);
    work.write("good.jpg", header);
    // Only the first 12 bytes are kept, so the header is cut short.
    work.write("cut.jpg", header.substr(0, 12));
    const std::string good = platform::gbk_path(work.path() / "good.jpg");

    // Pages go in order and the first one that will not decode ends the call with -1: page 1 is
    // signed and sent, and the third page, good again, is never reached.
    EXPECT_EQ(ocr->upload_pages({good, platform::gbk_path(work.path() / "cut.jpg"), good}, 9), -1);
    ASSERT_EQ(server.requests_to(kSign).size(), 1u);
    EXPECT_EQ(server.requests_to(kSign)[0].body,
              R"({"task_id":9,"page":1,"width":200,"height":100})");
    EXPECT_EQ(server.requests_to(kUpload).size(), 1u);
}

TEST(ocr_requests, task_ids_go_out_as_32_bit_numbers) {
    // 8589934593 is 2^33 + 1; cut to 32 bits only the low word is left, which is 1.
    EXPECT_EQ(cloud::sign_body(8589934593LL, 2, 3, 4),
              R"({"task_id":1,"page":2,"width":3,"height":4})");
    // A negative id and a large cost_time pass through as they are.
    EXPECT_EQ(cloud::query_body(-1, 7200), R"({"task_id":-1,"cost_time":7200})");
}

TEST(ocr_replies, task_and_query_replies_are_read_by_the_envelope_rules) {
    ocr_task_reply task;
    EXPECT_EQ(
        COcrService::parse_task_reply(
            R"({"success":true,"data":{"task_id":8589934593,"key":"k","download_url":""}})", task),
        0);
    // Reading keeps the 64-bit id whole; only the request bodies narrow it.
    EXPECT_EQ(task.task_id, 8589934593LL);
    EXPECT_EQ(task.key, "k");
    // A field missing from the reply reads as 0.
    EXPECT_EQ(task.success_action_status, 0);
    // -1 for a refused envelope: success false, empty text, text that is not JSON, or no success
    // field.
    for (const char* refused : {R"({"success":false,"data":{}})", "", "not json", R"({"data":{}})"})
        EXPECT_EQ(COcrService::parse_task_reply(refused, task), -1) << refused;
    // -2 for an envelope that is readable but holds a field of the wrong type, or data that is not
    // an object.
    for (const char* unreadable : {R"({"success":true,"data":{"task_id":"1"}})",
                                   R"({"success":true,"data":{"success_action_status":"201"}})",
                                   R"({"success":true,"data":[1]})", R"({"success":"yes"})"})
        EXPECT_EQ(COcrService::parse_task_reply(unreadable, task), -2) << unreadable;
    EXPECT_EQ(task.key, "k"); // a failed read leaves the record as it was

    ocr_query_reply query;
    EXPECT_EQ(COcrService::parse_query_reply(
                  R"({"success":true,"data":{"code":200,"download_url":"http://x/y"}})", query),
              0);
    EXPECT_EQ(query.code, 200);
    EXPECT_EQ(query.download_url, "http://x/y");
    EXPECT_EQ(COcrService::parse_query_reply(R"({"success":false})", query), -1);
    // A code given as text gives -2, as it does in task replies.
    EXPECT_EQ(COcrService::parse_query_reply(R"({"success":true,"data":{"code":"200"}})", query),
              -2);
}

} // namespace
