// The other-to-PDF page on the headless driver with the real conversion service of this build,
// where the service's answers matter: a merge whose first image is deleted while it runs.
//
// The service runs privately (its own sockets and ready semaphore) under a starter script, so no
// other test's service is touched. Skipped when the build has no service.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "jobs/other2pdf_tab.h"
#include "platform/encoding.h"
#include "platform/named_semaphore.h"
#include "service_link/aspose_service.h"
#include "support/temp_dir.h"
#include "toolkit/headless_driver.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path built_service() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return self.parent_path().parent_path().parent_path() / "bin/service/convertservice.exe";
}

std::string big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string png_chunk(const std::string& type, const std::string& data) {
    return big_endian(static_cast<std::uint32_t>(data.size())) + type + data +
           big_endian(crc32(type + data));
}

// A 64 x 48 PNG of one grey, its pixels in one stored deflate block.
std::string grey_png(int level) {
    constexpr int width = 64;
    constexpr int height = 48;
    std::string pixels;
    for (int y = 0; y < height; ++y)
        pixels += '\0' + std::string(width, static_cast<char>(level));
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char byte : pixels) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const auto size = static_cast<std::uint16_t>(pixels.size());
    std::string zlib = {'\x78',
                        '\x01',
                        '\x01',
                        static_cast<char>(size & 0xFF),
                        static_cast<char>(size >> 8),
                        static_cast<char>(~size & 0xFF),
                        static_cast<char>((~size >> 8) & 0xFF)};
    zlib += pixels + big_endian((b << 16) | a);
    const std::string header =
        big_endian(width) + big_endian(height) + std::string("\x08\x00\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", zlib) + png_chunk("IEND", "");
}

class QuietDialogs : public jobs::TabDialogs {
public:
    int hint(const std::string&) override { return 1; }
    int clear_list() override { return 1; }
    int encrypted_files(const std::vector<std::string>&) override { return 1; }
    int ocr_page_over(const std::vector<std::string>&) override { return 1; }
    int finished(const std::string&, const std::string& output_path, bool) override {
        finished_outputs.push_back(output_path);
        return 1;
    }
    void module_init() override {}
    std::vector<std::string> finished_outputs;
};

class HostWindow : public toolkit::WindowImplBase {
public:
    explicit HostWindow(jobs::Other2PdfTabSetup setup) : setup_(std::move(setup)) {}
    std::string GetWindowClassName() const override { return "Other2PdfRealHost"; }
    std::string GetSkinFile() override { return "other2pdf_real_host.xml"; }
    std::unique_ptr<toolkit::CControlUI> CreateControl(std::string_view name) override {
        if (name != "OtherToPDFTab")
            return nullptr;
        setup_.window = this;
        auto made = std::make_unique<COther2PdfTab>(setup_);
        tab = made.get();
        return made;
    }
    COther2PdfTab* tab = nullptr;

private:
    jobs::Other2PdfTabSetup setup_;
};

class Other2PdfRealService : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path service = built_service();
        if (!fs::exists(service))
            GTEST_SKIP() << "no conversion service built at " << service;
        const fs::path sockets = work_.path() / "run";
        fs::create_directories(sockets);
        fs::permissions(sockets, fs::perms::owner_all);
        ready_event_ = "/kalpora-other2pdf-test-" + std::to_string(::getpid());
        const fs::path starter = work_.write(
            "other2pdf-service", "#!/bin/sh\nexec '" + service.string() + "' --sockets '" +
                                     sockets.string() + "' --ready-event '" + ready_event_ +
                                     "' --workers 2\n");
        ::chmod(starter.c_str(), 0755);
        s_service_config config;
        config.result_pipe = platform::gbk_path(sockets / kResultPipeName);
        config.request_pipe = platform::gbk_path(sockets / kRequestPipeName);
        config.ready_event = ready_event_;
        config.service_path = platform::gbk_path(starter);
        config.ready_timeout = 60s;
        controller_ = std::make_unique<CAsposeService>(config);
        controller_->init();
        ASSERT_TRUE(controller_->wait_ready(70s)) << "the service did not start";

        work_.write("other2pdf_real_host.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1100,720"><VerticalLayout><OtherToPDFTab name="mainTab2"/></VerticalLayout></Window>)");
        toolkit::CPaintManagerUI::SetResourcePath(work_.gbk());
        toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
        jobs::Other2PdfTabSetup setup;
        setup.timers = &timers_;
        setup.dialogs = &dialogs_;
        setup.service = jobs::aspose_other2pdf_service(*controller_);
        setup.office_installed = [] { return false; };
        setup.wordcopy_dir = work_.gbk() + "wordcopy/";
        window_ = std::make_unique<HostWindow>(setup);
        ASSERT_TRUE(window_->Create(nullptr, "other2pdf"));
        window_->ShowWindow();
        driver_.pump();
    }

    void TearDown() override {
        window_.reset();
        driver_.pump();
        toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
        toolkit::CPaintManagerUI::SetResourcePath("");
        controller_.reset();
        if (!ready_event_.empty())
            platform::named_semaphore::remove(ready_event_);
    }

    COther2PdfTab& tab() { return *window_->tab; }
    std::string document(const std::string& name, const std::string& bytes) {
        work_.write("docs/" + name, bytes);
        return work_.gbk() + "docs/" + name;
    }
    void wait_for(const std::function<bool()>& condition, const char* what) {
        ASSERT_TRUE(driver_.pump_until(condition, 180s)) << "timed out waiting for " << what;
    }

    test_support::temp_dir work_;
    std::string ready_event_;
    std::unique_ptr<CAsposeService> controller_;
    toolkit::headless_driver driver_;
    boost::asio::io_context timers_;
    QuietDialogs dialogs_;
    std::unique_ptr<HostWindow> window_;
};

TEST_F(Other2PdfRealService, MergeWhoseFirstImageIsDeletedStillEndsForTheOthers) {
    ASSERT_TRUE(driver_.click("fromImageOpt"));
    tab().add_files({document("one.png", grey_png(40)), document("two.png", grey_png(120)),
                     document("three.png", grey_png(200))});
    const auto items = tab().list(jobs::kImageGroup)->items();
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(driver_.click("convertBtn1"));
    ASSERT_TRUE(driver_.click(jobs::row_control(items[0]->row, "delBtnL")));
    wait_for([&] { return tab().running_jobs(jobs::kImageGroup) == 0; }, "the merge to end");
    EXPECT_TRUE(items[1]->succeeded && items[2]->succeeded);
    EXPECT_EQ(items[1]->output_path, work_.gbk() + "docs/one.pdf");
    EXPECT_TRUE(fs::exists(work_.path() / "docs/one.pdf"));
}

} // namespace
