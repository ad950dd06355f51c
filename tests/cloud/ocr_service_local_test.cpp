// COcrService's recognition on this machine: page images from the real conversion service, then
// "ocrdoc.exe" (stand-in scripts that check their command line, and once the real helper), and
// text through "ocrtxt.exe". Nothing may reach the API server.

#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "backends/process_thread_pool.h"
#include "cloud/ocr_service.h"
#include "cloud_fixture.h"
#include "foundation/folders.h"
#include "foundation/install_settings.h"
#include "ocr_fixture.h"
#include "pdf_rendering.h"
#include "pdf_writer.h"
#include "platform/encoding.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Writes its arguments one per line into its output (argument 2).
constexpr const char* kEchoHelper = "printf '%s\\n' \"$@\" > \"$2\"\n";

// Splits at newlines, and a trailing newline adds no empty last line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Indexes start above 900, apart from the cloud tests' range, since page images are kept per index
// under zoomdir_dir().
int next_index() {
    static int index = 900;
    return ++index;
}

// Waits (at most 10 s) until the file exists.
bool appears(const fs::path& file) {
    // Checks every 10 ms and returns true as soon as the file is there.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class ocr_local_test : public cloud_testing::cloud_test {
protected:
    void SetUp() override {
        cloud_test::SetUp(); // ocr_mode not "cloud": recognition runs here
        // TearDown's no-request check only holds while cloud mode is off.
        ASSERT_FALSE(foundation::install_settings().ocr_cloud);
        ocr_testing::write_text_png(work.path() / "page.png", {"Local words"});
        ocr_testing::write_text_pdf(work.path() / "three.pdf", 3);
    }
    void TearDown() override {
        EXPECT_TRUE(server.requests().empty()) << "recognition here must not call the server";
        cloud_test::TearDown();
    }

    std::shared_ptr<COcrService> client() {
        // Helpers are looked up in the helpers folder, so each test plants its own ocrdoc.exe or
        // ocrtxt.exe there.
        return std::make_shared<COcrService>(ocr_testing::real_service(), helpers.gbk());
    }
    cloud::OcrImageJob image_job(int convtype = 19) {
        return {next_index(), platform::gbk_path(work.path() / "page.png"),
                platform::gbk_path(work.path() / "out.docx"), convtype};
    }
    cloud::OcrPdfJob pdf_job(int convtype = 1) {
        return {next_index(),
                platform::gbk_path(work.path() / "three.pdf"),
                platform::gbk_path(work.path() / "out.docx"),
                1,
                3,
                {},
                convtype};
    }
    std::vector<std::string> output_lines() const {
        return lines_of(test_support::read_file(work.path() / "out.docx"));
    }

    test_support::temp_dir work;
    test_support::temp_dir helpers;
};

TEST_F(ocr_local_test, an_image_goes_to_ocrdoc_as_its_service_made_jpeg) {
    // The echo helper writes its arguments to $2, so output_lines() returns the helper's command
    // line.
    ocr_testing::write_script(helpers.path(), "ocrdoc.exe", kEchoHelper);
    for (const int convtype : {19, 20}) {
        const auto job = image_job(convtype);
        ASSERT_EQ(client()->image_to_document(job, nullptr), 0);
        const std::string jpeg = utility::zoomdir_dir() + std::to_string(job.index) + ".jpg";
        // ocrdoc receives the format (xlsx for convtype 20, docx otherwise), the output path, 1
        // for an image, then the JPEG the service made for this index.
        EXPECT_EQ(output_lines(), (std::vector<std::string>{convtype == 20 ? "xlsx" : "docx",
                                                            job.output_path, "1", jpeg}));
        EXPECT_EQ(test_support::read_file(platform::native_path(jpeg)).substr(0, 2), "\xFF\xD8");
    }
}

TEST_F(ocr_local_test, pdf_pages_go_to_ocrdoc_in_order_with_the_sheet_choice) {
    ocr_testing::write_script(helpers.path(), "ocrdoc.exe", kEchoHelper);
    backends::CProcessThreadPool pool(1);
    for (const bool one_sheet : {false, true}) {
        // convtype 2 asks for xlsx.
        const auto job = pdf_job(2);
        ASSERT_EQ(client()->pdf_to_document(job, one_sheet, &pool), 0);
        const auto lines = output_lines();
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "xlsx");
        EXPECT_EQ(lines[1], job.output_path);
        // The third argument is 1 for one sheet and 0 otherwise.
        EXPECT_EQ(lines[2], one_sheet ? "1" : "0");
        // The page images sit in a folder named by the job index, such as zoomdir_dir() + "901/".
        const std::string folder = utility::zoomdir_dir() + std::to_string(job.index) + "/";
        for (std::size_t page = 3; page < 6; ++page) {
            EXPECT_EQ(lines[page].rfind(folder, 0), 0u) << lines[page];
            EXPECT_TRUE(fs::exists(platform::native_path(lines[page]))) << lines[page];
        }
        // The paths are compared as strings.
        EXPECT_LT(lines[3], lines[4]); // the service names pages in order
        EXPECT_LT(lines[4], lines[5]);
    }
}

TEST_F(ocr_local_test, a_failing_or_missing_helper_counts_as_a_failed_download) {
    // A missing helper and a helper that exits 3 both give -7 for an image and -8 for a PDF, the
    // codes of a failed download in the cloud tests.
    EXPECT_EQ(client()->image_to_document(image_job(), nullptr), -7); // no ocrdoc.exe at all
    ocr_testing::write_script(helpers.path(), "ocrdoc.exe", "exit 3\n");
    EXPECT_EQ(client()->image_to_document(image_job(), nullptr), -7);
    auto pdf = client();
    EXPECT_EQ(pdf->pdf_to_document(pdf_job(), false, nullptr), -8);
    EXPECT_FALSE(*pdf->stop_flag); // a failure is reported, not taken for a stop
}

TEST_F(ocr_local_test, cancelling_the_job_in_its_pool_kills_the_helper_and_stops_the_job) {
    // Each helper touches this file and then sleeps 60 s, so the test knows it is running and only
    // a kill ends it within 10 s.
    const auto started = work.path() / "started";
    ocr_testing::write_script(helpers.path(), "ocrdoc.exe",
                              "touch '" + started.string() + "'\nexec sleep 60\n");
    ocr_testing::write_script(helpers.path(), "ocrtxt.exe",
                              "touch '" + started.string() + "'\nexec sleep 60\n");
    backends::CProcessThreadPool pool(1);
    for (const bool to_text : {false, true}) {
        // Removed at the start of each round, so appears() waits for this round's helper.
        fs::remove(started);
        auto ocr = client();
        const auto job = image_job();
        auto running = std::async(std::launch::async, [&] {
            return to_text ? ocr->image_to_text(job, pool) : ocr->image_to_document(job, &pool);
        });
        ASSERT_TRUE(appears(started)) << "the helper did not start";
        *ocr->stop_flag = true; // what the tab does, with the pool's cancel
        // The pool's cancel by job index has to end the sleeping helper; the job then returns a
        // non-zero code with the flag still set.
        pool.cancel_task(job.index);
        ASSERT_EQ(running.wait_for(10s), std::future_status::ready) << "the helper was not killed";
        EXPECT_NE(running.get(), 0);
        EXPECT_TRUE(*ocr->stop_flag);
    }
}

TEST_F(ocr_local_test, text_comes_from_ocrtxt_with_its_exit_code) {
    // The helper writes its arguments to $2 and exits 0 only when the fifth argument is 1,
    // otherwise 5; that exit code is the job's result.
    ocr_testing::write_script(helpers.path(), "ocrtxt.exe",
                              "printf '%s\\n' \"$@\" > \"$2\"\n"
                              "[ \"$5\" = 1 ] && exit 0\nexit 5\n");
    backends::CProcessThreadPool pool(1);
    const auto image = image_job();
    EXPECT_EQ(client()->image_to_text(image, pool), 0);
    const std::string work_dir = utility::zoomdir_dir() + std::to_string(image.index);
    // ocrtxt receives the source, the output, a work folder per index, "null" when no pages are
    // excluded, and 1 for an image.
    EXPECT_EQ(output_lines(), (std::vector<std::string>{image.source_path, image.output_path,
                                                        work_dir, "null", "1"}));
    // The work folder exists by the time the helper has run.
    EXPECT_TRUE(fs::is_directory(platform::native_path(work_dir)));

    auto pdf = pdf_job();
    pdf.excluded_pages = {2, 3};
    // The fifth argument is 0 for a PDF, so the helper exits 5, and that code is returned as it
    // is.
    EXPECT_EQ(client()->pdf_to_text(pdf, pool), 5);
    // Excluded pages are listed as "2,3,", each followed by a comma.
    EXPECT_EQ(output_lines()[3], "2,3,");
    EXPECT_EQ(output_lines()[4], "0");
}

#ifdef PROGRAM_DIR
// The real helpers: a scanned PDF and a JPEG photograph of a page become Word, Excel and text.
TEST_F(ocr_local_test, real_helpers_read_a_scanned_pdf_and_a_photo_offline) {
    const fs::path program_dir = PROGRAM_DIR;
    // Skipped when either helper is missing from the program folder.
    if (!fs::exists(program_dir / "ocrdoc.exe") || !fs::exists(program_dir / "ocrtxt.exe"))
        GTEST_SKIP() << "the recognition helpers are not built";
    // A printed page, pictured at 150 dpi as a scanner or a camera would.
    engines_test::page_content page;
    page.text(72, 100, 28, "Invoice number 4711").text(72, 160, 28, "Kalpora reads scanned pages");
    engines_test::write_pdf(work.path() / "printed.pdf", {page});
    engines_test::render_png(work.path() / "printed.pdf", work.path() / "words.png", 200);
    auto& service = ocr_testing::real_service();
    // The photo as a JPEG and the scan as an image-only PDF, both made by the service.
    auto maker = client();
    const std::string png = platform::gbk_path(work.path() / "words.png");
    const std::string photo = platform::gbk_path(work.path() / "photo.jpg");
    const std::string scan = platform::gbk_path(work.path() / "scan.pdf");
    std::promise<void> made;
    // Counts the two conversions; &pending is also the listener's key and the requests' tag, and
    // is unregistered once both are done.
    int pending = 2;
    service.register_listener(&pending, [&](S_RPC_RESULT& result) {
        // Only final results count down.
        if (result.iKind != kFinalResult)
            return;
        EXPECT_EQ(result.iReturnValue, 0) << result.iFuncID << ": " << result.strMsg;
        if (--pending == 0)
            made.set_value();
    });
    service.image_to_jpeg(png, photo, 1, &pending);
    service.images_to_pdf(1, {png}, scan, false, 0, false, 2, &pending);
    // Waits up to 60 s for both results.
    ASSERT_EQ(made.get_future().wait_for(60s), std::future_status::ready);
    service.unregister_listener(&pending);
    ASSERT_TRUE(fs::exists(work.path() / "photo.jpg"));
    ASSERT_TRUE(fs::exists(work.path() / "scan.pdf"));

    backends::CProcessThreadPool pool(1);
    struct output_case {
        const char* name;
        bool from_pdf;
        int convtype;      // image: 19 Word, 20 Excel, 18 text; PDF: 1 Word, 2 Excel, 0 text
        const char* entry; // the part of the package that must hold the words
    };
    for (const auto& c : std::vector<output_case>{{"photo.docx", false, 19, "word/document.xml"},
                                                  {"photo.xlsx", false, 20, "xl/sharedStrings.xml"},
                                                  {"photo.txt", false, 18, nullptr},
                                                  {"scan.docx", true, 1, "word/document.xml"},
                                                  {"scan.xlsx", true, 2, "xl/sharedStrings.xml"},
                                                  {"scan.txt", true, 0, nullptr}}) {
        // The program folder holds the real helpers.
        auto ocr = std::make_shared<COcrService>(service, platform::gbk_path(program_dir) + "");
        const std::string output = platform::gbk_path(work.path() / c.name);
        const int index = next_index();
        int code = 0;
        if (c.from_pdf) {
            const cloud::OcrPdfJob job{index, scan, output, 1, 1, {}, c.convtype};
            // A case with an entry makes a package document, and one without makes text.
            code = c.entry ? ocr->pdf_to_document(job, true, &pool) : ocr->pdf_to_text(job, pool);
        } else {
            const cloud::OcrImageJob job{index, photo, output, c.convtype};
            code = c.entry ? ocr->image_to_document(job, &pool) : ocr->image_to_text(job, pool);
        }
        ASSERT_EQ(code, 0) << c.name;
        std::string text = test_support::read_file(work.path() / c.name);
        if (c.entry != nullptr) {
            EXPECT_EQ(text.substr(0, 2), "PK") << c.name;
            const auto listing = work.path() / (std::string(c.name) + ".part");
            // unzip -p writes one entry of the package into the .part file, and that is the text
            // searched next.
            const std::string command = "unzip -p '" + (work.path() / c.name).string() + "' " +
                                        c.entry + " > '" + listing.string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
            text = test_support::read_file(listing);
        }
        // Recognition misreads letters now and then ("numoer", "scannec", "4/11" from a JPEG
        // compressed twice): the document must hold pieces of the page's words.
        int found = 0;
        // At least 3 of the 5 fragments must appear; a misread "numoer" still holds "num".
        for (const char* piece : {"nvoice", "num", "scann", "Ka", "rea"})
            found += text.find(piece) != std::string::npos ? 1 : 0;
        EXPECT_GE(found, 3) << c.name << ": " << text.substr(0, 600);
    }
}
#endif

} // namespace

namespace {

// Where recognition runs is the installation's choice; anything but "cloud" keeps it here.
TEST(ocr_mode_setting, only_cloud_sends_pages_to_the_server) {
    // Spaces around the key and value are trimmed, the value is case-sensitive, a line starting
    // with # is a comment, and a missing key means local.
    const std::vector<std::pair<std::string, bool>> cases{
        {"ocr_mode=cloud\n", true},    {"ocr_mode = cloud \n", true},
        {"ocr_mode=local\n", false},   {"ocr_mode=Cloud\n", false},
        {"# ocr_mode=cloud\n", false}, {"api_base_url=http://x/\n", false}};
    for (const auto& [conf, cloud] : cases) {
        test_support::temp_dir program;
        program.write("kalpora.conf", conf);
        EXPECT_EQ(foundation::read_install_settings(program.path()).ocr_cloud, cloud) << conf;
    }
    test_support::temp_dir empty;
    // A folder with no conf file means local.
    EXPECT_FALSE(foundation::read_install_settings(empty.path()).ocr_cloud);
}

} // namespace
