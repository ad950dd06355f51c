// Files named on the command line: which arguments are files, which page and group takes each,
// and their hand-over to the pages of a window on the headless driver.
#include <memory>

#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "shell/command_line_files.h"
#include "shell/main_window.h"
#include "shell/main_window_hooks.h"
#include "shell/pages.h"
#include "shell_fixture.h"
#include "toolkit/button.h"
#include "toolkit/container.h"

namespace {

namespace fs = std::filesystem;
using strings = std::vector<std::string>;

TEST(CommandLineFiles, EachKindGoesToThePageAndGroupThatTakeIt) {
    const struct {
        const char* file;
        int page; // -1: no page takes it
        const char* option;
    } cases[] = {
        {"/d/a.pdf", shell::kPdfToOtherPage, ""},
        {"/d/A.PDF", shell::kPdfToOtherPage, ""},
        {"/d/a.doc", shell::kOtherToPdfPage, "fromWordOpt"},
        {"/d/a.Docx", shell::kOtherToPdfPage, "fromWordOpt"},
        {"/d/a.xls", shell::kOtherToPdfPage, "fromExcelOpt"},
        {"/d/a.xlsx", shell::kOtherToPdfPage, "fromExcelOpt"},
        {"/d/a.ppt", shell::kOtherToPdfPage, "fromPptOpt"},
        {"/d/a.pptx", shell::kOtherToPdfPage, "fromPptOpt"},
        {"/d/a.jpg", shell::kOtherToPdfPage, "fromImageOpt"},
        {"/d/a.JPEG", shell::kOtherToPdfPage, "fromImageOpt"},
        {"/d/a.png", shell::kOtherToPdfPage, "fromImageOpt"},
        {"/d/a.txt", -1, ""},
        {"/d/pdf", -1, ""},
        {"/d/a.pdf.bak", -1, ""},
        {"/d/.pdf", -1, ""}, // a hidden file named "pdf", no extension
    };
    for (const auto& c : cases) {
        const auto destination = shell::destination_of(c.file);
        if (c.page < 0) {
            EXPECT_FALSE(destination) << c.file;
            continue;
        }
        ASSERT_TRUE(destination) << c.file;
        EXPECT_EQ(*destination, (shell::FileDestination{c.page, c.option})) << c.file;
    }
}

TEST(CommandLineFiles, BatchesKeepTheOrderOfFirstMention) {
    const auto batches =
        shell::batches_of({"/b.docx", "/a.pdf", "/c.png", "/d.DOC", "/e.txt", "/f.pdf"});
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].destination.option, "fromWordOpt");
    EXPECT_EQ(batches[0].files, (std::vector<fs::path>{"/b.docx", "/d.DOC"}));
    EXPECT_EQ(batches[1].destination.page, shell::kPdfToOtherPage);
    EXPECT_EQ(batches[1].files, (std::vector<fs::path>{"/a.pdf", "/f.pdf"}));
    EXPECT_EQ(batches[2].files, (std::vector<fs::path>{"/c.png"}));
}

TEST(CommandLineFiles, OptionsAreSkippedAndNamesOfNoFileReported) {
    test_support::temp_dir dir;
    dir.write("a.pdf", "%PDF");
    dir.write("-odd.pdf", "%PDF");
    dir.write("sub/报告 1.docx", "x");
    fs::create_directories(dir.path() / "folder.pdf");
    strings missing;
    const auto files = shell::command_line_files(
        {"-platform", "offscreen", "--style=fusion", "a.pdf", "sub/../sub/报告 1.docx",
         (dir.path() / "a.pdf").string(), "gone.pdf", "folder.pdf", "--", "-odd.pdf"},
        dir.path(), missing);
    EXPECT_EQ(files, (std::vector<fs::path>{dir.path() / "a.pdf", dir.path() / "sub/报告 1.docx",
                                            dir.path() / "a.pdf", dir.path() / "-odd.pdf"}));
    EXPECT_EQ(missing, (strings{"gone.pdf", "folder.pdf"}));
}

TEST(CommandLineFiles, TheRequestCarriesWhatOneFrameHolds) {
    strings left_out;
    EXPECT_EQ(shell::instance_request_for({}, left_out),
              (shell::InstanceRequest{shell::InstanceCommand::raise, {}}));
    const auto two = shell::instance_request_for({"/d/a.pdf", "/d/b c.docx"}, left_out);
    EXPECT_EQ(two, (shell::InstanceRequest{shell::InstanceCommand::open_files,
                                           {"/d/a.pdf", "/d/b c.docx"}}));
    EXPECT_TRUE(left_out.empty());

    // Long paths until the frame is full; a short one after them still fits.
    std::vector<fs::path> many;
    for (int i = 0; i < 300; ++i)
        many.push_back("/" + std::string(4000, 'a' + static_cast<char>(i % 26)) + ".pdf");
    many.push_back("/" + std::string(shell::kMaxPathBytes, 'x')); // one byte too long
    many.push_back("/short.pdf");
    const auto full = shell::instance_request_for(many, left_out);
    const std::string frame = shell::encode_instance_message(full);
    EXPECT_LE(frame.size(), shell::kMaxInstanceMessage);
    ASSERT_TRUE(shell::decode_instance_message(frame))
        << "the frame must be one the first run takes";
    EXPECT_EQ(full.paths.back(), "/short.pdf");
    EXPECT_EQ(full.paths.size() + left_out.size(), many.size());
    EXPECT_GT(left_out.size(), 1u);
}

// A page with its real layout that records, for each hand-over, the group selected on it and the
// files it is given.
class recording_page : public shell::layout_page {
public:
    recording_page(std::string_view skin, strings& log) : layout_page(skin), log_(log) {}
    void add_files(const strings& paths) override {
        std::string entry = selected_group();
        for (const auto& path : paths)
            entry += " " + shell_test::utf8(path);
        log_.push_back(entry);
    }

private:
    std::string selected_group() const {
        for (const char* name : {"fromWordOpt", "fromImageOpt", "fromPptOpt", "fromExcelOpt"})
            if (auto* option = dynamic_cast<toolkit::COptionUI*>(find(name));
                option && option->IsSelected())
                return name;
        return "-";
    }
    strings& log_;
};

class command_line_window_test : public shell_test::fixture {
protected:
    command_line_window_test() {
        shell::s_main_window_hooks hooks;
        hooks.runtime_versions = [] { return strings{"service", "office", "ocr"}; };
        hooks.runtime_install_needed = [] { return false; };
        hooks.install_runtime = [](toolkit::WindowImplBase&) {};
        hooks.start_service = [] {};
        hooks.start_status_refresh = [](cloud::ShowUserCallback) {};
        hooks.show_login = [](CMainWindow&, const std::string&) {};
        hooks.make_page = [this](int page,
                                 const shell::page_context& context) -> std::unique_ptr<CTabUI> {
            static const char* const skins[] = {"", "PdfToOtherTab.xml", "OtherToPdfTab.xml",
                                                "PdfOptionsTab.xml", "ImgToOtherTab.xml"};
            if (page == 0)
                return shell::make_page(page, context);
            return std::make_unique<recording_page>(skins[page], pages[page]);
        };
        hooks.make_user_panel = [](toolkit::WindowImplBase&, const s_user_info&, toolkit::point,
                                   std::function<void(int)>) { return nullptr; };
        shell::set_main_window_hooks(std::move(hooks));
        window = std::make_unique<CMainWindow>();
        window->delete_on_final_message(false);
        EXPECT_TRUE(window->Create(nullptr, "main", toolkit::window_style::overlapped));
        window->ShowWindow();
        driver_.pump();
    }
    ~command_line_window_test() override {
        if (window->IsWindow()) {
            window->Close(0);
            driver_.pump();
        }
        window.reset();
        shell::set_main_window_hooks(shell::default_main_window_hooks());
    }
    int page() const {
        return dynamic_cast<toolkit::CTabLayoutUI*>(driver_.find("mainTabs"))->GetCurSel();
    }

    std::unique_ptr<CMainWindow> window;
    std::map<int, strings> pages;
};

TEST_F(command_line_window_test, FilesReachTheirPagesAndGroupsAndTheFirstFilesPageIsShown) {
    shell::open_files(*window, {"/d/b.png", "/d/a.pdf", "/d/报告.docx", "/d/c.jpg", "/d/x.txt"});
    driver_.pump();
    EXPECT_EQ(pages[shell::kPdfToOtherPage], (strings{"- /d/a.pdf"}));
    EXPECT_EQ(pages[shell::kOtherToPdfPage],
              (strings{"fromWordOpt /d/报告.docx", "fromImageOpt /d/b.png /d/c.jpg"}));
    EXPECT_EQ(page(), shell::kOtherToPdfPage);
    auto* images = dynamic_cast<toolkit::COptionUI*>(toolkit::CPaintManagerUI::FindSubControlByName(
        window->tabs().at(shell::kOtherToPdfPage), "fromImageOpt"));
    ASSERT_NE(images, nullptr);
    EXPECT_TRUE(images->IsSelected()) << "the first file's group is left showing";
    for (int p : {0, 3, 4})
        EXPECT_TRUE(pages[p].empty()) << p;
}

TEST_F(command_line_window_test, FilesNoPageTakesChangeNothing) {
    shell::open_files(*window, {"/d/x.txt", "/d/y"});
    driver_.pump();
    EXPECT_TRUE(pages.empty() || (pages[1].empty() && pages[2].empty()));
    EXPECT_EQ(page(), shell::kHomePage);
}

} // namespace
