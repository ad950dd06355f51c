#include "pdf2other_fixture.h"

#include <fstream>
#include <unistd.h>

#include "foundation/install_settings.h"
#include "foundation/text.h"
#include "pdf_writer.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

namespace pdf2other_test {
namespace {

using namespace std::chrono_literals;

const char* kHost = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1100,760"><VerticalLayout><PDFToOtherTab name="mainTab1"/></VerticalLayout></Window>)";

// The service under a private name with private sockets and ready semaphore: the wrapper starts
// the real service with them, so nothing of a workbench or another test is touched.
struct private_service {
    test_support::temp_dir folder;
    std::unique_ptr<CAsposeService> service;

    private_service() {
        const std::string sockets = folder.gbk() + "s";
        std::filesystem::create_directory(folder.path() / "s");
        const std::string ready = "/kalpora-p2o-test-" + std::to_string(::getpid());
        const auto wrapper =
            folder.write("p2o-service.sh", "#!/bin/sh\nexec '" + std::string(SERVICE_PATH) +
                                               "' --sockets '" + (folder.path() / "s").string() +
                                               "' --ready-event '" + ready + "'\n");
        std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
        s_service_config config;
        config.result_pipe = sockets + "/" + kResultPipeName;
        config.request_pipe = sockets + "/" + kRequestPipeName;
        config.ready_event = ready;
        config.service_path = platform::gbk_path(wrapper);
        config.ready_timeout = 60s;
        service = std::make_unique<CAsposeService>(config);
        service->init();
        if (!service->wait_ready(70s)) {
            ADD_FAILURE() << "the conversion service did not start within 70 s";
        }
    }
};

} // namespace

CAsposeService& real_service() {
    static private_service instance;
    return *instance.service;
}

// --- dialogs

int recording_dialogs::hint(const std::string& message) {
    hints.push_back(message);
    return 1;
}

int recording_dialogs::encrypted_files(const std::vector<std::string>& paths) {
    encrypted_lists.push_back(paths);
    return encrypted_answer;
}

int recording_dialogs::ocr_page_over(const std::vector<std::string>& paths) {
    ocr_lists.push_back(paths);
    return ocr_answer;
}

int recording_dialogs::finished(const std::string&, const std::string& output_path, bool) {
    finishes.push_back(output_path);
    return 1;
}

// --- recognition

jobs::s_pdf2other_ocr fake_recognition::backends() {
    jobs::s_pdf2other_ocr ocr;
    ocr.to_document = [this](const jobs::pdf2other_item& item, bool, backends::CProcessThreadPool&,
                             const jobs::stop_publisher& publish) { return run(item, publish); };
    ocr.to_text = [this](const jobs::pdf2other_item& item, backends::CProcessThreadPool&,
                         const jobs::stop_publisher& publish) { return run(item, publish); };
    return ocr;
}

int fake_recognition::run(const jobs::pdf2other_item& item, const jobs::stop_publisher& publish) {
    const bool first = ++runs_ == 1;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    publish(stop);
    if (hold) {
        // The stop flag is set without a notification: look at it every 10 ms.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::unique_lock lock(mutex_);
        while (!released_ && !(stop->load() && !ignore_stop) &&
               std::chrono::steady_clock::now() < deadline) {
            changed_.wait_for(lock, 10ms);
        }
    }
    if (*stop && !ignore_stop) {
        return -1;
    }
    std::ofstream(platform::native_path(item->output_path)) << "recognised";
    return first ? first_code.load() : code.load();
}

void fake_recognition::release() {
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

// --- window

std::unique_ptr<toolkit::CControlUI> host_window::CreateControl(std::string_view name) {
    if (name != "PDFToOtherTab") {
        return nullptr;
    }
    auto page = make_();
    tab = page.get();
    return page;
}

// --- fixture

pdf2other_test::pdf2other_test(CAsposeService& service)
    : timer_guard_(timers_.get_executor()), timer_thread_([this] { timers_.run(); }),
      service_(service) {
    auto settings = foundation::install_settings();
    settings.usage_reports = false;
    foundation::replace_install_settings(settings);
    skin_.write("pdf2other_host.xml", kHost);
    toolkit::CPaintManagerUI::SetResourcePath(skin_.gbk());
    toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
    reopen(HELPER_DIR);
}

void pdf2other_test::reopen(const std::string& helper_dir, bool real_recognition) {
    if (window_) {
        window_.reset();
        driver_.pump();
    }
    window_ = std::make_unique<host_window>([this, helper_dir, real_recognition] {
        jobs::s_pdf2other_setup setup;
        setup.export_folder = [this] { return export_choice_; };
        setup.helper_dir = helper_dir;
        setup.pool_threads = 2;
        if (!real_recognition) {
            setup.ocr = recognition_.backends();
        }
        return std::make_unique<CPdf2OtherTab>(service_, timers_, dialogs_, *window_,
                                               std::move(setup));
    });
    if (!window_->Create(nullptr, "pdf2other")) {
        ADD_FAILURE() << "the host window cannot be built";
    }
    window_->ShowWindow();
    driver_.pump();
    tab_ = window_->tab;
    ASSERT_NE(tab_, nullptr);
    ASSERT_NE(tab_->jobs(), nullptr) << "the page was not built";
}

pdf2other_test::~pdf2other_test() {
    recognition_.release();
    window_.reset();
    driver_.pump();
    timer_guard_.reset();
    timers_.stop();
    timer_thread_.join();
    toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
    toolkit::CPaintManagerUI::SetResourcePath("");
}

std::string pdf2other_test::gbk(const std::string& utf8) {
    return utility::utf8_to_gbk(utf8);
}

std::filesystem::path pdf2other_test::native(const std::string& gbk_path) {
    return platform::native_path(gbk_path);
}

std::string pdf2other_test::pdf(const std::string& utf8_name,
                                const std::vector<engines_test::page_content>& pages) {
    engines_test::write_pdf(docs_.path() / utf8_name, pages);
    return platform::gbk_path(docs_.path() / utf8_name);
}

std::string pdf2other_test::text_pdf(const std::string& utf8_name, int pages) {
    std::vector<engines_test::page_content> content;
    for (int i = 1; i <= pages; ++i) {
        engines_test::page_content page;
        page.text(72, 100, 14, "Page " + std::to_string(i) + " of the test document")
            .rect(72, 200, 300, 120)
            .hline(72, 400, 360);
        content.push_back(page);
    }
    return pdf(utf8_name, content);
}

std::string pdf2other_test::scanned_pdf(const std::string& utf8_name, int pages) {
    std::vector<engines_test::page_content> content(pages);
    for (auto& page : content) {
        page.scan();
    }
    return pdf(utf8_name, content);
}

std::string pdf2other_test::encrypted_pdf(const std::string& utf8_name) {
    engines_test::pdf_options options;
    options.user_password = "secret";
    engines_test::page_content page;
    page.text(72, 100, 14, "Locked");
    engines_test::write_pdf(docs_.path() / utf8_name, {page}, options);
    return platform::gbk_path(docs_.path() / utf8_name);
}

void pdf2other_test::add(const std::vector<std::string>& paths) {
    tab_->add_files(paths);
    driver_.pump();
    wait_until(
        [&] {
            for (const auto& it : jobs().list().items()) {
                auto* pages = jobs::row_control(it->row, "pageNumL");
                if (pages != nullptr && pages->GetText().empty() && it->readable) {
                    return false;
                }
            }
            return true;
        },
        "every row shows its page count");
}

jobs::pdf2other_item pdf2other_test::item(const std::string& path) const {
    for (const auto& it : jobs().list().items()) {
        if (it->source_path == path) {
            return it;
        }
    }
    return nullptr;
}

toolkit::CControlUI* pdf2other_test::row_control(const std::string& path,
                                                 std::string_view name) const {
    const auto it = item(path);
    return it ? jobs::row_control(it->row, name) : nullptr;
}

bool pdf2other_test::click(std::string_view name) {
    return driver_.click(toolkit::CPaintManagerUI::FindSubControlByName(tab_, name));
}

bool pdf2other_test::click_row(const std::string& path, std::string_view name) {
    return driver_.click(row_control(path, name));
}

void pdf2other_test::choose(std::string_view option) {
    click(option);
}

void pdf2other_test::choose_format(std::string_view box, int index) {
    driver_.select_item(toolkit::CPaintManagerUI::FindSubControlByName(tab_, box), index);
}

void pdf2other_test::tick(std::string_view check_box, bool on) {
    auto* box = dynamic_cast<toolkit::COptionUI*>(
        toolkit::CPaintManagerUI::FindSubControlByName(tab_, check_box));
    ASSERT_NE(box, nullptr) << check_box;
    if (box->IsSelected() != on) {
        driver_.click(box);
    }
}

bool pdf2other_test::visible(std::string_view name) const {
    auto* control = toolkit::CPaintManagerUI::FindSubControlByName(tab_, name);
    return control != nullptr && control->IsVisible();
}

bool pdf2other_test::wait_until(const std::function<bool()>& condition, const char* what,
                                int seconds) {
    // Some conditions change on other threads without posting anything: look every 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool met = condition();
    while (!met && std::chrono::steady_clock::now() < deadline) {
        met = driver_.pump_until(condition, 20ms);
    }
    if (!met) {
        ADD_FAILURE() << "timed out after " << seconds << " s waiting until " << what;
    }
    return met;
}

void pdf2other_test::wait_batch_end() {
    wait_until([&] { return jobs().running_jobs() == 0 && visible("convertBtn"); },
               "the batch has ended");
    driver_.pump();
}

} // namespace pdf2other_test
