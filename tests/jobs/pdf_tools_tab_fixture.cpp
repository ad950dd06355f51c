/*
 * Implements the shared fixture: a tools service that records each request with its task
 * registration and replies through its own result dispatcher, dialogs that record their hints and
 * finishes, and a host window whose only control is the page built by a factory. Page counts are
 * answered inside the call, while operations and merges wait until a test calls answer. The
 * fixture builds the window over a given service, drives it through the headless driver, and finds
 * list items by their source path. close_window must run before the service goes so that no result
 * reaches a destroyed page.
 */
#include "pdf_tools_tab_fixture.h"

#include "foundation/text.h"
#include "jobs/convert_list.h"
#include "service_link/rpc_message.h"
#include "service_link/service_codes.h"
#include "toolkit/edit.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

namespace jobs_test {

namespace {

// A skin holding a single PdfOptionsTab, which tools_host::CreateControl fills with the page from
// its factory.
const char* kHost = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1100,760"><VerticalLayout><PdfOptionsTab name="mainTab3"/></VerticalLayout></Window>)";

} // namespace

// --- service

int fake_tools_service::record(tool_call call, const void* owner, int group) {
    // Registering the task lets results posted under its id reach the owner. item_tag lets
    // cancel_rpc_tasks_of_item find it, and group_tag is the operation id, or 0 for page counts.
    // The id goes into the recorded call, so answer() can reply under it later.
    service_link::TaskRegistration registration;
    registration.owner = owner;
    registration.item_tag = call.item_index;
    registration.group_tag = group;
    call.task_id = register_task(registration);
    // register_task runs before the lock, and the lock covers only the call list.
    const std::lock_guard lock(mutex_);
    calls_.push_back(call);
    return call.task_id;
}

int fake_tools_service::pdf_page_count(const std::string& path, int item_index, const void* owner) {
    tool_call call;
    call.func = RPC_PDF_PAGE_COUNT;
    call.inputs = {path};
    call.item_index = item_index;
    const int task = record(call, owner, 0);
    // A path with no entry gets 5 pages. For example, document("x.pdf", 3) sets 3 before the file
    // is added.
    const auto given = page_counts.find(path);
    S_RPC_RESULT result;
    result.iKind = kFinalResult;
    result.iTaskID = task;
    result.iFuncID = RPC_PDF_PAGE_COUNT;
    result.iReturnValue = given == page_counts.end() ? 5 : given->second;
    // Only page counts are answered inside the call. The task id is returned after the final
    // result has already been posted.
    post_result(result);
    return task;
}

int fake_tools_service::pdf_operation(int operation, const std::string& input,
                                      const std::string& output,
                                      const std::vector<int>& excluded_pages,
                                      const s_pdf_tool_options& options, int item_index,
                                      const void* owner) {
    tool_call call;
    call.func = RPC_PDF_OPERATION;
    call.operation = operation;
    call.inputs = {input};
    call.output = output;
    // A single-input operation's exclusions become the one entry of excluded, in step with its one
    // input.
    call.excluded = {excluded_pages};
    call.options = options;
    call.item_index = item_index;
    return record(call, owner, operation);
}

int fake_tools_service::pdf_merge(int operation, const std::vector<std::string>& inputs,
                                  const std::string& output,
                                  const std::vector<std::vector<int>>& excluded_pages,
                                  int item_index, const void* owner) {
    tool_call call;
    call.func = RPC_PDF_MERGE;
    call.operation = operation;
    call.inputs = inputs;
    call.output = output;
    call.excluded = excluded_pages;
    call.item_index = item_index;
    return record(call, owner, operation);
}

void fake_tools_service::cancel_rpc_tasks_of_item(int item_index) {
    {
        const std::lock_guard lock(mutex_);
        cancelled_.push_back(item_index);
    }
    // The lock is released before the dispatcher's own cancel runs.
    CDispatchResult::cancel_rpc_tasks_of_item(item_index);
}

// Both posts use the call's task id and function. The second reuses the struct with its kind
// switched to final and the value and message filled in.
void fake_tools_service::answer(const tool_call& call, int value, const std::string& message) {
    S_RPC_RESULT result;
    result.iTaskID = call.task_id;
    result.iFuncID = call.func;
    result.iKind = kProgressNotice;
    post_result(result);
    result.iKind = kFinalResult;
    result.iReturnValue = value;
    result.strMsg = message;
    post_result(result);
}

// Returns copies, so tests can read them while the dispatcher thread records more calls.
std::vector<tool_call> fake_tools_service::calls(int func) const {
    const std::lock_guard lock(mutex_);
    std::vector<tool_call> found;
    for (const auto& call : calls_)
        if (call.func == func)
            found.push_back(call);
    return found;
}

std::vector<int> fake_tools_service::cancelled_items() const {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

// --- dialogs

int recording_dialogs::hint(const std::string& message) {
    // Each hint is recorded and answered with 1.
    hints.push_back(message);
    return 1;
}

int recording_dialogs::finished(const std::string& /*output_dir*/, const std::string& output_path,
                                bool /*output_is_folder*/) {
    // Only the output path is recorded, and every finish is answered with 1.
    finishes.push_back(output_path);
    return 1;
}

// --- window

std::unique_ptr<toolkit::CControlUI> tools_host::CreateControl(std::string_view name) {
    // Any other control name yields null. For the page, the raw pointer is kept in tab while
    // ownership goes out with the returned unique_ptr.
    if (name != "PdfOptionsTab")
        return nullptr;
    auto page = make_();
    tab = page.get();
    return page;
}

pdf_tools_page_test::pdf_tools_page_test() {
    // The host skin is written to its own temporary folder and set as the resource path beside the
    // packed skin archive. The destructor resets both for the next test.
    skin_.write("tools_host.xml", kHost);
    toolkit::CPaintManagerUI::SetResourcePath(skin_.gbk());
    toolkit::CPaintManagerUI::SetResourceArchive(toolkit::packed_skin());
}

pdf_tools_page_test::~pdf_tools_page_test() {
    close_window();
    toolkit::CPaintManagerUI::SetResourceArchive(nullptr);
    toolkit::CPaintManagerUI::SetResourcePath("");
}

void pdf_tools_page_test::build(jobs::PdfToolsService& service) {
    // The factory reads *window_, which is assigned only after make_unique returns. This works
    // because CreateControl runs later, inside Create.
    window_ = std::make_unique<tools_host>([this, &service] {
        return std::make_unique<CPdfOptionsTab>(jobs::PdfOptionsTabContext{
            *window_, dialogs_, timers_, service, [this] { return export_choice_; }});
    });
    if (!window_->Create(nullptr, "tools"))
        ADD_FAILURE() << "the host window cannot be built";
    window_->ShowWindow();
    // The pump lets creation finish before the page pointer is read.
    driver_.pump();
    tab_ = window_->tab;
    // These are non-fatal failures, so construction goes on. Later helpers that use tab_ would
    // still dereference it.
    if (tab_ == nullptr || tab_->list() == nullptr)
        ADD_FAILURE() << "the PDF tools page was not built";
}

void pdf_tools_page_test::close_window() {
    // Does nothing without a window, so both the destructors and TearDown may call it.
    if (!window_)
        return;
    window_.reset();
    // The page dies with its window, so tab_ is cleared. The pump then drains what the destruction
    // left queued.
    tab_ = nullptr;
    driver_.pump();
}

std::string pdf_tools_page_test::gbk(const char* utf8) {
    return utility::utf8_to_gbk(utf8);
}

std::string pdf_tools_page_test::write_document(const std::string& name,
                                                const std::string& contents) {
    // The name is turned from GBK to UTF-8 for the write, while the returned path stays GBK like
    // the page's items.
    docs_.write(utility::gbk_to_utf8(name), contents);
    return docs_.gbk() + name;
}

void pdf_tools_page_test::add(const std::vector<std::string>& paths) {
    tab_->add_files(paths);
    // A row counts as added once its page count text is non-empty. That happens only after the
    // service's page-count answer has arrived, so this waits up to 30 seconds.
    wait_until(
        [&] {
            for (const auto& path : paths) {
                const auto it = item(path);
                auto* pages = it ? jobs::row_control(it->row, "pageNumL") : nullptr;
                if (pages == nullptr || pages->GetText().empty())
                    return false;
            }
            return true;
        },
        "the page counts of the added files were not shown", std::chrono::seconds(30));
}

std::shared_ptr<s_pdf_options_list_item> pdf_tools_page_test::item(const std::string& path) const {
    // A linear search by source_path, giving null when the path is not listed.
    for (const auto& it : tab_->list()->items())
        if (it->source_path == path)
            return it;
    return nullptr;
}

toolkit::CControlUI* pdf_tools_page_test::row_control(const std::string& path,
                                                      std::string_view name) const {
    const auto it = item(path);
    return it ? jobs::row_control(it->row, name) : nullptr;
}

void pdf_tools_page_test::choose(const char* option) {
    ASSERT_TRUE(driver_.click(option)) << option;
}

void pdf_tools_page_test::type(const char* edit, const std::string& gbk_text) {
    auto* box = dynamic_cast<toolkit::CEditUI*>(driver_.find(edit));
    ASSERT_NE(box, nullptr) << edit;
    // Clearing first makes the typed text replace the old text rather than add to it.
    box->SetText("");
    driver_.type(box, gbk_text);
}

std::string pdf_tools_page_test::text(const char* name) const {
    auto* control = driver_.find(name);
    // Returns "<missing>" so that an absent control can be told apart from an empty text.
    return control == nullptr ? "<missing>" : control->GetText();
}

bool pdf_tools_page_test::click(const char* name) {
    return driver_.click(name);
}

void pdf_tools_page_test::choose_range(const std::string& path, const std::string& begin,
                                       const std::string& end) {
    // The handler is registered before the click that opens the dialog and runs later. That is why
    // begin and end are captured by value.
    driver_.answer("dlg/SelectPageDlg.xml", [this, begin, end](toolkit::WindowImplBase& dlg) {
        for (const auto& [name, value] : {std::pair{"beginEdt", begin}, {"endEdt", end}}) {
            driver_.find(dlg, name)->SetText("");
            driver_.type(driver_.find(dlg, name), value);
        }
        driver_.click(dlg, "confirmBtn");
    });
    ASSERT_TRUE(driver_.click(row_control(path, "selectPageBtnL")));
}

void pdf_tools_page_test::answer_password(const std::string& password) {
    driver_.answer("dlg/InputPwdDlg.xml", [this, password](toolkit::WindowImplBase& dlg) {
        // The file name shown is recorded before the dialog is skipped or answered.
        seen_name_ = driver_.find(dlg, "nameLa")->GetText();
        if (password.empty()) {
            driver_.click(dlg, "skipBtn");
            return;
        }
        // The password is typed with two spaces before it and one after.
        driver_.type(driver_.find(dlg, "passwordEdt"), "  " + password + " ");
        driver_.click(dlg, "confirmBtn");
    });
}

bool pdf_tools_page_test::finished_state(const std::string& path, bool success) const {
    const auto it = item(path);
    // An item has ended only when it is not converting, its success flag matches, and its progress
    // stands at 100.
    return it && !it->converting && it->succeeded == success && it->progress == 100;
}

void pdf_tools_page_test::wait_until(const std::function<bool()>& condition, const char* what,
                                     std::chrono::milliseconds timeout) {
    // EXPECT rather than ASSERT, so a timeout is reported and the test goes on.
    EXPECT_TRUE(driver_.pump_until(condition, timeout)) << what;
}

std::string pdf_tools_tab_test::document(const std::string& name, int pages) {
    // The contents are never read here: the service answers the page count from page_counts, keyed
    // by the returned path.
    const std::string path = write_document(name, "%PDF-1.4 stand-in\n");
    service_.page_counts[path] = pages;
    return path;
}

std::vector<tool_call> pdf_tools_tab_test::wait_calls(int func, std::size_t count) {
    // count is a minimum, and every call of the function seen so far is returned, possibly more
    // than count.
    const bool seen = driver_.pump_until([&] { return service_.calls(func).size() >= count; });
    EXPECT_TRUE(seen) << "the service saw " << service_.calls(func).size() << " calls of " << func
                      << ", not " << count;
    return service_.calls(func);
}

} // namespace jobs_test
