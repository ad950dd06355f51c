/*
 * Runs PDF tool operations such as merge, encrypt and decrypt on a list of PDFs through an RPC
 * service, shaped by split, compression, quality and image options. The user-interface thread
 * reads the page's controls into options_ and operation_ under mutex_, and starts requests tagged
 * with each item's index. aspose_callback receives the results through a dispatcher subscription,
 * possibly on another thread. running_jobs_ counts the requests in flight. job_done lowers it and,
 * at zero, posts the end of the batch to the user-interface thread. Decryption goes through
 * sequence_, which is given every row index, a start function and an end callback, and is told by
 * index of each ended job.
 */
#include "jobs/pdf_options_tab.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>

#include "foundation/log.h"
#include "foundation/text.h"
#include "jobs/outcome_report.h"
#include "jobs/pdf_tools_input.h"
#include "jobs/pdf_tools_password_dlg.h"
#include "jobs/select_page_dlg.h"
#include "platform/encoding.h"
#include "service_link/aspose_service.h"
#include "service_link/rpc_message.h"
#include "service_link/service_codes.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/ui_loop.h"

using jobs::gbk;

namespace {

template <typename Control>
Control* as(toolkit::CControlUI* control) {
    return dynamic_cast<Control*>(control);
}

// Rethrowing recovers the message of a std::exception. Anything else is logged with a fixed
// marker.
void log_exception(const char* place, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        log_error("[CPdfOptionsTab::%s]%s", place, e.what());
    } catch (...) {
        log_error("[CPdfOptionsTab::%s]SEH_UNKNOW_ERROR", place);
    }
}

} // namespace

// The tab starts on merge, with advanced compression, quality 30 and JPG extraction images. The
// ticker and the subscription capture this in the initialiser list, so context_ and list_ must be
// usable before any tick or result arrives.
CPdfOptionsTab::CPdfOptionsTab(jobs::PdfOptionsTabContext context)
    : context_(std::move(context)), operation_(*jobs::pdf_tool_operation_of_id(jobs::pdf_op_merge)),
      ticker_(context_.timers, [this] { return progress_tick(); }),
      subscription_(context_.service.dispatcher(), this,
                    [this](S_RPC_RESULT& result) { aspose_callback(result); }) {
    options_.advanced_compression = true;
    options_.quality = 30;
    options_.image_format = "jpg";
}

CPdfOptionsTab::~CPdfOptionsTab() {
    ui_.end();
    subscription_.reset(); // no result is delivered after this
    // The sequence is stopped so that it starts no further file.
    sequence_.stop();
    // Only rows still converting have requests left to cancel, and each is found by its item
    // index.
    if (list_ != nullptr)
        for (const auto& item : list_->items())
            if (item->converting)
                context_.service.cancel_rpc_tasks_of_item(item->index);
}

void CPdfOptionsTab::DoInit() {
    // On failure list_ can stay null, and the handlers that reach the list test it first.
    if (!build_content("PdfOptionsTab.xml")) {
        RemoveAll();
        return;
    }
    controls_.set_list(list_);
    controls_.find_in(*this);
    list_start_label_ = find("lstStartLa");
    misc_tabs_ = find("miscTabs");
    listen_to_window();
}

std::unique_ptr<toolkit::CControlUI> CPdfOptionsTab::CreateControl(std::string_view class_name) {
    return jobs::make_list(class_name, "PdfOptionsList", list_);
}

s_pdf_tool_options CPdfOptionsTab::options() const {
    // Returning a copy under the lock gives each started job one consistent set of options, even
    // while an edit or a password answer changes them.
    const std::lock_guard lock(mutex_);
    return options_;
}

std::string CPdfOptionsTab::export_dir() const {
    // A missing export-folder callback, or a user who does not save to the export folder, gives an
    // empty string.
    if (!context_.export_folder)
        return {};
    const auto choice = context_.export_folder();
    return choice.use_export_dir ? choice.export_dir : std::string();
}

jobs::PdfToolOperation CPdfOptionsTab::current_operation() const {
    const std::lock_guard lock(mutex_);
    return operation_;
}

// --- adding files

void CPdfOptionsTab::add_files(const std::vector<std::string>& paths) {
    const auto pdfs = jobs::filter_by_extension(paths, {".pdf"});
    if (pdfs.refused_any)
        context_.dialogs.hint(gbk("文件扩展应为(*.pdf)"));
    if (pdfs.accepted.empty())
        return;
    // The hint for refused names still shows when the service is not ready. The accepted files are
    // then dropped, and the user is told the module is starting.
    if (!context_.service.is_ready()) {
        context_.dialogs.module_init();
        return;
    }
    for (const auto& path : pdfs.accepted)
        add_file(path);
    refresh_row_buttons();
}

void CPdfOptionsTab::add_file(const std::string& path) {
    // Paths already in the list, and files that no longer exist, are skipped without a message.
    if (list_ == nullptr || !jobs::file_exists(path) || list_->contains_path(path))
        return;
    auto item = std::make_shared<s_pdf_options_list_item>();
    const auto parts = jobs::split_path(path);
    item->source_path = path;
    item->source_dir = parts.dir;
    item->file_name = parts.file_name;
    item->stem = parts.stem;
    // A negative index means the list refused the item, so no page count is asked for.
    if (list_->add_item(item) < 0)
        return;
    // The answer comes back through aspose_callback as RPC_PDF_PAGE_COUNT, which marks the item
    // readable and not encrypted.
    context_.service.pdf_page_count(item->source_path, item->index, this);
    if (!controls_.list_shown())
        controls_.show_list(true);
    refresh_row_buttons();
}

void CPdfOptionsTab::choose_files() {
    const std::vector<toolkit::file_filter> filters{{gbk("PDF文件(*.pdf)"), "*.pdf"}};
    jobs::pick_files(&context_.window, filters, [this](const auto& files) { add_files(files); });
}

void CPdfOptionsTab::refresh_row_buttons() {
    // In merge mode each row shows its option group instead of its own start button, because a
    // merge starts from convertBtn through merge_checked.
    const bool merging = current_operation().operation == jobs::pdf_op_merge;
    if (list_start_label_ != nullptr)
        list_start_label_->SetText(gbk(merging ? "操作" : "转换"));
    if (list_ == nullptr)
        return;
    for (const auto& item : list_->items()) {
        jobs::set_row_visible(item->row, "optionHL", merging);
        jobs::set_row_visible(item->row, "startHL", !merging);
    }
}

// --- notifications

void CPdfOptionsTab::Notify(toolkit::TNotifyUI& msg) {
    try {
        if (msg.sender == nullptr || !contains(msg.sender))
            return;
        // A click that click_reaches rejects is dropped before dispatch. Other notification types
        // are not filtered this way.
        if (msg.type == toolkit::notify_type::click && !jobs::click_reaches(this, msg.sender))
            return;
        if (msg.type == toolkit::notify_type::click)
            on_click(*msg.sender);
        else if (msg.type == toolkit::notify_type::selectchanged)
            on_select_changed(*msg.sender);
        else if (msg.type == toolkit::notify_type::itemselect)
            on_item_select(*msg.sender);
        else if (msg.type == toolkit::notify_type::textchanged)
            on_text_changed(*msg.sender);
    } catch (...) {
        log_exception("Notify", std::current_exception());
    }
}

void CPdfOptionsTab::on_click(toolkit::CControlUI& sender) {
    const std::string& name = sender.GetName();
    // A name ending in 'L' that is found under list_, such as "startBtnL", goes to the row
    // handler. The length check keeps a bare "L" out.
    if (list_ != nullptr && name.size() > 1 && name.back() == 'L' &&
        toolkit::CPaintManagerUI::FindSubControlByName(list_, name) != nullptr) {
        on_row_click(sender);
    } else if (name == "addFileBtn" || name == "dragBtn") {
        choose_files();
    } else if (name == "clearListBtn") {
        clear_list();
    } else if (name == "convertBtn") {
        convert_all();
    } else if (name == "finishOpenFileBtn") {
        on_finish_open();
    } else if (name == "zoomOutBtn" || name == "zoomInBtn") {
        auto* box = find("qulityEdt");
        if (box == nullptr)
            return;
        // zoomInBtn steps by +1 and zoomOutBtn by -1. When zoom_quality gives no value, both the
        // box and options_ stay as they were.
        if (const auto quality = jobs::zoom_quality(box->GetText(), name == "zoomInBtn" ? 1 : -1)) {
            box->SetText(std::to_string(*quality));
            const std::lock_guard lock(mutex_);
            options_.quality = *quality;
        }
    }
}

void CPdfOptionsTab::on_row_click(toolkit::CControlUI& sender) {
    const auto item = list_->find_item(static_cast<int>(sender.GetTag()));
    if (!item)
        return;
    const std::string& name = sender.GetName();
    if (name == "startBtnL") {
        // An item that no page-count result has marked readable never starts, and encryption and
        // decryption also need a password typed first.
        if (!item->readable || !check_password())
            return;
        if (start_job(item, current_operation(), export_dir())) {
            start_progress_animation();
            // This lets on_finish_open show one decrypt result, for this single start.
            finish_dialog_allowed_ = true;
        }
    } else if (name == "openBtnL" || name == "dirBtnL") {
        jobs::open_row_output(*item, name == "dirBtnL", context_.dialogs);
    } else if (name == "checkboxL") {
        jobs::tick_row(sender, *item, *list_, controls_);
    } else if (name == "upBtnL") {
        list_->move_item_up(item);
    } else if (name == "downBtnL") {
        list_->move_item_down(item);
    } else if (name == "selectPageBtnL") {
        const int operation = current_operation().operation;
        // The page dialog is not offered for encryption or decryption.
        if (operation == jobs::pdf_op_encrypt || operation == jobs::pdf_op_decrypt)
            return;
        CSelectPageDlg<s_pdf_options_list_item> dialog(&context_.window, item);
        dialog.show();
    } else if (name == "delBtnL") {
        delete_row(item);
    }
}

void CPdfOptionsTab::on_select_changed(toolkit::CControlUI& sender) {
    auto* option = as<toolkit::COptionUI>(&sender);
    if (option == nullptr)
        return;
    // selectAll acts both when ticked and when unticked. Operation options act only when they
    // become selected.
    if (sender.GetName() == "selectAll") {
        if (list_ != nullptr)
            list_->check_all(option->IsSelected(), true);
        return;
    }
    if (!option->IsSelected())
        return;
    if (const auto operation = jobs::pdf_tool_operation_of_option(sender.GetName()))
        select_operation(*operation);
}

void CPdfOptionsTab::select_operation(const jobs::PdfToolOperation& operation) {
    {
        const std::lock_guard lock(mutex_);
        operation_ = operation;
    }
    // misc_tabs_ is kept as a plain control, so the cast also covers a "miscTabs" that is not a
    // tab layout.
    if (auto* tabs = as<toolkit::CTabLayoutUI>(misc_tabs_))
        tabs->SelectItem(operation.options_page);
    refresh_row_buttons();
}

void CPdfOptionsTab::on_item_select(toolkit::CControlUI& sender) {
    auto* combo = as<toolkit::CComboUI>(&sender);
    if (combo == nullptr)
        return;
    const int choice = combo->GetCurSel();
    const std::string& name = sender.GetName();
    if (name == "splitModeCb") {
        {
            const std::lock_guard lock(mutex_);
            options_.split_mode = choice;
        }
        // The split-mode choice also switches "splitModeTabs" to the page with the same index.
        if (auto* tabs = as<toolkit::CTabLayoutUI>(find("splitModeTabs")))
            tabs->SelectItem(choice);
    } else if (name == "compressModeCb") {
        const std::lock_guard lock(mutex_);
        // Choice 0 is advanced compression. Any other choice, -1 included, turns it off.
        options_.advanced_compression = choice == 0;
    } else if (name == "excelFormatCb") {
        const std::lock_guard lock(mutex_);
        options_.image_format = jobs::extraction_image_format(choice);
    }
}

void CPdfOptionsTab::on_text_changed(toolkit::CControlUI& sender) {
    const std::string& name = sender.GetName();
    const std::string text = sender.GetText();
    // A corrected text is written back with the caret at its end, so typing goes on after the
    // rewritten text.
    auto put_back = [&sender](const std::string& corrected) {
        sender.SetText(corrected);
        if (auto* edit = as<toolkit::CEditUI>(&sender))
            edit->SetCaretToEnd();
    };
    if (name == "pageOfSplitEdt") {
        const std::lock_guard lock(mutex_);
        options_.pages_per_file = jobs::read_pages_per_file(text);
    } else if (name == "passwordEd1" || name == "passwordEd2") {
        const std::lock_guard lock(mutex_);
        options_.password = text;
    } else if (name == "splitPosEdt" && !text.empty()) {
        auto read = jobs::read_split_points(text);
        if (read.corrected)
            put_back(read.text);
        if (read.points) {
            const std::lock_guard lock(mutex_);
            options_.split_positions = std::move(*read.points);
        }
    } else if (name == "qulityEdt" && !text.empty()) {
        const auto read = jobs::read_quality(text);
        if (read.corrected)
            put_back(read.text);
        if (read.quality) {
            const std::lock_guard lock(mutex_);
            options_.quality = *read.quality;
        }
    }
}

// --- converting

bool CPdfOptionsTab::check_password() {
    const int operation = current_operation().operation;
    // Only encryption and decryption need a password, each from its own box. Every other operation
    // passes at once.
    const char* box = operation == jobs::pdf_op_encrypt   ? "passwordEd1"
                      : operation == jobs::pdf_op_decrypt ? "passwordEd2"
                                                          : nullptr;
    if (box == nullptr)
        return true;
    auto* edit = find(box);
    // A password made only of spaces counts as none.
    if (edit != nullptr && !utility::trim_spaces(edit->GetText()).empty())
        return true;
    context_.dialogs.hint(gbk("请输入密码！"));
    return false;
}

void CPdfOptionsTab::convert_all() {
    if (list_ == nullptr)
        return;
    const auto items = list_->items();
    // With no ticked row there is a hint and nothing else, not even the animation.
    if (std::none_of(items.begin(), items.end(), [](const item_ptr& it) { return it->checked; })) {
        context_.dialogs.hint(gbk("请至少勾选一个文件！"));
        return;
    }
    if (!check_password())
        return;
    const auto operation = current_operation();
    // Decryption goes to the sequence even while other jobs run, and decrypt_sequence itself
    // returns when any job is running.
    if (operation.operation == jobs::pdf_op_decrypt) {
        decrypt_sequence();
    } else if (running_jobs_ == 0 && !items.empty()) {
        if (operation.operation == jobs::pdf_op_merge) {
            merge_checked();
        } else {
            const std::string password = options().password;
            const std::string base_dir = export_dir();
            for (const auto& item : items) {
                if (!item->checked)
                    continue;
                // Each ticked item takes the password typed now, before its request is sent.
                item->password = password;
                start_job(item, operation, base_dir);
            }
        }
    }
    start_progress_animation();
}

void CPdfOptionsTab::merge_checked() {
    // An empty batch starts nothing.
    const auto batch = jobs::build_merge_batch(list_->items());
    if (batch.items.empty())
        return;
    const auto operation = *jobs::pdf_tool_operation_of_id(jobs::pdf_op_merge);
    const auto& first = batch.items.front();
    // One output is named for the whole merge, from the first item. If naming fails, every item in
    // the batch fails with the same reason.
    if (const auto why = jobs::name_pdf_tool_output(*first, operation, export_dir())) {
        for (const auto& item : batch.items)
            fail_unstarted(item, *why);
        return;
    }
    // Every merged item takes the first item's output and counts as its own running job. The
    // single merge result then finishes each one, which brings the count back down.
    for (const auto& item : batch.items) {
        item->operation = first->operation;
        item->convtype = first->convtype;
        item->output_dir = first->output_dir;
        item->output_path = first->output_path;
        item->output_is_folder = first->output_is_folder;
        ++running_jobs_;
        started_jobs_.add(item);
        list_->set_item_state(item, jobs::state_converting);
    }
    // Only the first item keeps the task id, and the request carries that item's index.
    first->task_id =
        context_.service.pdf_merge(jobs::pdf_op_merge, batch.inputs, first->output_path,
                                   batch.excluded_pages, first->index, this);
}

void CPdfOptionsTab::decrypt_sequence() {
    // Nothing starts while other jobs run or while the list is empty.
    if (running_jobs_ > 0 || list_ == nullptr || list_->is_empty())
        return;
    // The decrypt finish dialog comes from show_sequence_end, so the finish button does not show
    // it a second time.
    finish_dialog_allowed_ = false;
    std::vector<int> indexes;
    // Every row's index goes in, ticked or not. The start function skips unticked rows by
    // returning false.
    for (const auto& item : list_->items())
        indexes.push_back(item->index);
    const auto decrypt = *jobs::pdf_tool_operation_of_id(jobs::pdf_op_decrypt);
    // Asked here, on the user-interface thread, for every file of the sequence.
    const std::string base_dir = export_dir();
    sequence_.run(
        std::move(indexes),
        [this, decrypt, base_dir](int index) {
            // The item is looked up again when its turn comes, since it may have been deleted or
            // unticked meanwhile.
            const auto item = list_->find_item(index);
            if (!item || !item->checked || !start_job(item, decrypt, base_dir))
                return false;
            start_progress_animation();
            return true;
        },
        [this](const std::vector<int>& started) {
            // The end can be reported from a result thread, so the dialog is posted to the
            // user-interface thread.
            ui_.post([this, started] { show_sequence_end(started); });
        });
}

void CPdfOptionsTab::show_sequence_end(const std::vector<int>& started) {
    // The first started file that succeeded, in start order, gets the finish dialog. If none
    // succeeded, nothing is shown.
    for (const int index : started) {
        const auto item = list_->find_item(index);
        if (item && item->succeeded) {
            context_.dialogs.finished_item(*item);
            return;
        }
    }
}

bool CPdfOptionsTab::start_job(const item_ptr& item, const jobs::PdfToolOperation& operation,
                               const std::optional<std::string>& base_dir) {
    // Checked before naming, so that a file that cannot start leaves no empty folder behind.
    if (!jobs::pdf_tool_can_start(*item, operation.operation))
        return false;
    // These are set before the existence check, so fail_unstarted reports under this operation's
    // convtype.
    item->operation = operation.operation;
    item->convtype = operation.convtype;
    // The service never answers a request for a file that is gone; fail it here instead.
    if (!jobs::file_exists(item->source_path)) {
        fail_unstarted(item, gbk("文件不存在"));
        return false;
    }
    // With no base folder the item keeps the output path it already has, as a password retry
    // needs.
    if (base_dir) {
        if (const auto why = jobs::name_pdf_tool_output(*item, operation, *base_dir)) {
            fail_unstarted(item, *why);
            return false;
        }
    }
    const s_pdf_tool_options request = options();
    // The job is counted in before the request goes out. A quick result would otherwise find
    // nothing to count down and leave the count one too high.
    ++running_jobs_;
    started_jobs_.add(item);
    list_->set_item_state(item, jobs::state_converting);
    item->task_id =
        context_.service.pdf_operation(operation.operation, item->source_path, item->output_path,
                                       item->excluded_pages, request, item->index, this);
    return true;
}

void CPdfOptionsTab::fail_unstarted(const item_ptr& item, const std::string& why) {
    log_error("[CPdfOptionsTab::start_job]%s: %s", item->source_path.c_str(), why.c_str());
    // running_jobs_ is not touched here, because a job that never started was never counted in.
    jobs::report_outcome(item->convtype, item->selected_pages, false, false, why);
    list_->set_item_state(item, jobs::state_failed);
}

// --- results

void CPdfOptionsTab::aspose_callback(S_RPC_RESULT& result) {
    try {
        // Cancelled results are dropped, and so are results that arrive once there is no list.
        if (result.bCancelled || list_ == nullptr)
            return;
        const auto item = list_->find_item(result.iItemIndex);
        if (!item)
            return;
        if (result.iFuncID == RPC_PDF_PAGE_COUNT) {
            item->encrypted = false;
            item->readable = true;
            list_->apply_page_count(item, result.iReturnValue);
        } else if (result.iFuncID == RPC_PDF_OPERATION) {
            // A progress notice only marks the item started, so that progress_tick begins moving
            // its bar.
            if (result.iKind == kProgressNotice) {
                item->started = true;
            } else if (result.iReturnValue != 0 && result.iReturnValue != RPC_SERVICE_ENDED &&
                       result.iGroup == jobs::pdf_op_decrypt) {
                // A refused password; a service that went away fails the file as any job.
                ask_password(item, result.iReturnValue);
            } else {
                // Code 0 means success. Any other code is logged with the service's message, and
                // finish_job then marks the item failed.
                if (result.iReturnValue != 0)
                    log_error("%s", (gbk("pd操作: 文件[") + item->source_path + gbk("]  错误[") +
                                     result.strMsg + "]")
                                        .c_str());
                finish_job(item, result.iReturnValue, result.strMsg);
                // After the job is counted out: the sequence's next start counts in afresh.
                if (result.iGroup == jobs::pdf_op_decrypt)
                    sequence_.job_ended(item->index);
            }
        } else if (result.iFuncID == RPC_PDF_MERGE) {
            // One merge result finishes every row still converting, each with the same code and
            // message.
            for (const auto& it : list_->items()) {
                if (result.iKind == kProgressNotice)
                    it->started = true;
                else if (it->converting)
                    finish_job(it, result.iReturnValue, result.strMsg);
            }
        }
    } catch (...) {
        log_exception("aspose_callback", std::current_exception());
    }
}

void CPdfOptionsTab::ask_password(const item_ptr& item, int code) {
    const auto answer = jobs::ask_decrypt_password(&context_.window, item->file_name);
    // An answer of 1 means a new password was entered.
    if (answer.result == 1) {
        {
            const std::lock_guard lock(mutex_);
            // The new password is stored in the shared options, so every later request uses it
            // too.
            options_.password = answer.password;
        }
        // The retry writes under the name the first attempt was given (nothing was written).
        --running_jobs_;
        const auto decrypt = *jobs::pdf_tool_operation_of_id(jobs::pdf_op_decrypt);
        // Passing no base folder keeps the output path from the first attempt.
        if (start_job(item, decrypt, std::nullopt)) {
            start_progress_animation();
            return;
        }
        // Not started (the file is gone): start_job has failed and reported it.
        ++running_jobs_;
        // Trace: the job was counted as 1, the decrement above made it 0, the failed start counted
        // nothing, and this increment makes it 1 again. job_done then ends it at 0, as for any
        // finished job.
        job_done(false);
    } else {
        // Skipped, closed, or not shown at all (the window is minimised): the file counts as
        // failed.
        finish_job(item, code, std::string());
    }
    sequence_.job_ended(item->index);
}

void CPdfOptionsTab::finish_job(const item_ptr& item, int code, const std::string& message) {
    const bool success = code == 0;
    // The report carries the item's convtype and selected page count along with the result and the
    // error text.
    jobs::report_outcome(item->convtype, item->selected_pages, success, false,
                         jobs::error_text(message, code));
    list_->set_item_state(item, success ? jobs::state_succeeded : jobs::state_failed);
    log_trace("%s", (gbk("PDF操作 ") + item->source_path + " => " + item->output_path + " " +
                     gbk(success ? "成功" : "失败"))
                        .c_str());
    job_done(false);
}

void CPdfOptionsTab::job_done(bool reset) {
    int left = 0;
    if (reset) {
        // Only clear_list uses the reset, after it has cancelled every request at once.
        running_jobs_ = 0;
    } else {
        // Results and deletions end jobs on different threads: never count below zero.
        int running = running_jobs_.load();
        while (running > 0 && !running_jobs_.compare_exchange_weak(running, running - 1)) {
        }
        // Example: with 3 running the exchange makes the count 2 and left is 2. With 0 running
        // nothing changes and left is 0, so the end is posted again.
        left = std::max(running - 1, 0);
    }
    if (left > 0)
        return;
    // This runs later on the user-interface thread. Busy is read again then, since a new job may
    // have started meanwhile.
    ui_.post([this] {
        controls_.show_busy(running_jobs_ > 0);
        controls_.select_all(false, false);
        controls_.click_finish(0, false);
    });
}

void CPdfOptionsTab::on_finish_open() {
    const auto first = started_jobs_.take_first_succeeded();
    if (!first)
        return;
    // The permission is used once. A later click on a decrypt result shows nothing until another
    // single start allows it again.
    const bool allowed = finish_dialog_allowed_.exchange(false);
    if (first->operation != jobs::pdf_op_decrypt || allowed)
        context_.dialogs.finished_item(*first);
}

// --- progress

void CPdfOptionsTab::start_progress_animation() {
    if (running_jobs_ <= 0)
        return;
    // Controls are touched directly only on the user-interface thread. From another thread the
    // change is posted, and the count is checked again when the post runs.
    if (toolkit::ui_loop::instance().is_ui_thread())
        controls_.show_busy(true);
    else
        ui_.post([this] { controls_.show_busy(running_jobs_ > 0); });
    ticker_.start();
}

bool CPdfOptionsTab::progress_tick() {
    if (list_ == nullptr)
        return false;
    for (const auto& item : list_->items())
        if (item->started && item->progress <= 80)
            list_->set_progress(item, item->progress + 5);
    return running_jobs_ > 0;
}

// --- removing

void CPdfOptionsTab::clear_list() {
    if (list_ == nullptr || list_->is_empty())
        return;
    if (context_.dialogs.clear_list() != 1)
        return;
    // The sequence is stopped first, so it starts no new file while the rows are cancelled and
    // removed.
    sequence_.stop();
    for (const auto& item : list_->items())
        context_.service.cancel_rpc_tasks_of_item(item->index);
    list_->clear_items();
    controls_.show_list(false);
    // job_done(true) zeroes the count and posts the end of the batch at once, because cancelled
    // requests come back marked cancelled and are dropped.
    job_done(true);
    started_jobs_.clear();
}

void CPdfOptionsTab::delete_row(const item_ptr& item) {
    context_.service.cancel_rpc_tasks_of_item(item->index);
    // Only a converting row was counted in, so only then is the count lowered and the item removed
    // from the started jobs.
    if (item->converting) {
        job_done(false);
        started_jobs_.remove(item);
    }
    list_->remove_item(item);
    // A decrypt sequence waiting for this file would wait for ever: its result is dropped now.
    sequence_.job_ended(item->index);
    if (list_->is_empty())
        controls_.show_list(false);
}

namespace jobs {

std::unique_ptr<CPdfOptionsTab> make_pdf_options_tab(toolkit::WindowImplBase& window,
                                                     TabDialogs& dialogs,
                                                     boost::asio::io_context& timers,
                                                     ExportFolder export_folder) {
    // One static tools service wraps the process-wide instance. It is shared by every tab this
    // function makes and lives until the program exits.
    static AsposePdfToolsService service(CAsposeService::instance());
    return std::make_unique<CPdfOptionsTab>(
        PdfOptionsTabContext{window, dialogs, timers, service, std::move(export_folder)});
}

} // namespace jobs
