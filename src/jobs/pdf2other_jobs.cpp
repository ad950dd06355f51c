#include "jobs/pdf2other_jobs.h"

#include <exception>

#include "backends/bcl_converter.h"
#include "backends/helper_commands.h"
#include "backends/helper_process.h"
#include "backends/process_thread_pool.h"
#include "foundation/log.h"
#include "jobs/outcome_report.h"
#include "jobs/pdf2other_ocr.h"
#include "jobs/pdf2other_rules.h"
#include "platform/system_info.h"
#include "service_link/aspose_service.h"
#include "toolkit/ui_loop.h"

namespace jobs {
namespace {

constexpr int kScanCheckAllowance = 100; // checks are sent while fewer than 101 were sent
constexpr int kAnimationCeiling = 80;
constexpr int kAnimationStep = 5;

int pool_size(int asked) {
    return asked > 0 ? asked : std::max(1, platform::physical_cores());
}

const std::string& trace_format() {
    static const std::string text = gbk("pdf转文件 %s => %s %s");
    return text;
}

} // namespace

Pdf2OtherJobs::Pdf2OtherJobs(CPDF2OtherList& list, CAsposeService& service, s_pdf2other_setup setup,
                             std::function<void()> batch_ended)
    : list_(list), service_(service), setup_(std::move(setup)),
      batch_ended_(std::move(batch_ended)),
      ocr_pool_(std::make_shared<backends::CProcessThreadPool>(1)),
      cad_pool_(std::make_shared<backends::CProcessThreadPool>(pool_size(setup_.pool_threads))),
      count_pool_(std::make_shared<backends::CProcessThreadPool>(pool_size(setup_.pool_threads))),
      subscription_(service, this, [this](S_RPC_RESULT& result) { on_service_result(result); }) {
    if (!setup_.ocr.to_document && !setup_.ocr.to_text) {
        setup_.ocr = pdf2other_ocr(service_, setup_.helper_dir);
    }
}

Pdf2OtherJobs::~Pdf2OtherJobs() {
    subscription_.reset();
    {
        const std::lock_guard lock(tab_mutex_);
        for (const auto& item : list_.items()) {
            cancel_job(item, true);
            item->converting = false;
        }
    }
    ocr_pool_->stop();
    cad_pool_->stop();
    count_pool_->stop();
}

bool Pdf2OtherJobs::add_file(const std::string& path) {
    if (!file_exists(path) || list_.contains_path(path)) {
        return false;
    }
    auto item = std::make_shared<S_PDF_2_OTHER_LIST_ITEM>();
    const s_path_parts parts = split_path(path);
    item->source_path = path;
    item->file_name = parts.file_name;
    item->source_dir = parts.dir;
    item->stem = parts.stem;
    if (list_.add_item(item) < 0) {
        return false;
    }
    if (service_.is_ready()) {
        item->task_id = service_.pdf_page_count(path, item->index, this);
        remember_task(item->index, item->task_id);
        if (scan_checks_ <= kScanCheckAllowance) {
            item->task_id = service_.pdf_is_scanned(path, item->index, this);
            remember_task(item->index, item->task_id);
            ++scan_checks_;
        }
    } else {
        count_pages_locally(item);
    }
    return true;
}

void Pdf2OtherJobs::count_pages_locally(const pdf2other_item& item) {
    count_pool_->add_task({[this, item] {
                               backends::CBclConverter converter(item, &service_);
                               publish_stop(item, converter.cancel_flag, 0);
                               const int answer = converter.get_page_count();
                               const std::lock_guard lock(tab_mutex_);
                               if (!*converter.cancel_flag) {
                                   list_.apply_page_count(item, answer);
                               }
                           },
                           item->index});
}

bool Pdf2OtherJobs::ocr_limit_applies(const S_PDF_2_OTHER_LIST_ITEM& item) const {
    return ocr_page_limit_applies(choice_.convtype, choice_.ocr_on, item.scanned,
                                  item.selected_pages);
}

bool Pdf2OtherJobs::start_job(const pdf2other_item& item) {
    if (!item || !item->readable || item->encrypted) {
        return false;
    }
    const pdf2other_backend backend = pdf2other_backend_for(choice_.convtype, choice_.target_format,
                                                            choice_.ocr_on, item->scanned);
    if (backend == pdf2other_backend::ocr_document && ocr_limit_applies(*item)) {
        return false;
    }
    item->target_format = choice_.target_format;
    item->convtype = choice_.convtype;
    const s_output_name name = name_pdf2other_output(
        *item, setup_.export_folder ? setup_.export_folder() : s_export_choice{});
    item->animate = true;
    item->ocr_used =
        backend == pdf2other_backend::ocr_document || backend == pdf2other_backend::ocr_text;
    int serial = 0;
    {
        const std::lock_guard lock(tab_mutex_);
        serial = next_serial(item->index);
    }
    started_.add(item);
    ++running_;
    list_.set_item_state(item, state_converting);
    if (!name.ok()) {
        finish_job(item, -1, name.error);
        return true;
    }
    switch (backend) {
    case pdf2other_backend::service:
        start_service_job(item);
        break;
    case pdf2other_backend::cad:
        start_cad_job(item, serial);
        break;
    case pdf2other_backend::ocr_document:
        start_ocr_job(item, serial, false);
        break;
    case pdf2other_backend::ocr_text:
        start_ocr_job(item, serial, true);
        break;
    }
    return true;
}

int Pdf2OtherJobs::start_checked() {
    if (list_.is_empty() || running_ > 0) {
        return 0;
    }
    int started = 0;
    for (const auto& item : list_.items()) {
        if (item->checked && start_job(item)) {
            ++started;
        }
    }
    return started;
}

void Pdf2OtherJobs::start_service_job(const pdf2other_item& item) {
    item->task_id = service_.pdf_to_other(item->target_format, item->source_path, item->output_path,
                                          item->excluded_pages, choice_.options, item->index, this);
    remember_task(item->index, item->task_id);
}

void Pdf2OtherJobs::remember_task(int index, int task_id) {
    const std::lock_guard lock(tasks_mutex_);
    tasks_[index].push_back(task_id);
}

void Pdf2OtherJobs::cancel_tasks_of(int index) {
    std::vector<int> ids;
    {
        const std::lock_guard lock(tasks_mutex_);
        const auto found = tasks_.find(index);
        if (found == tasks_.end()) {
            return;
        }
        ids = std::move(found->second);
        tasks_.erase(found);
    }
    for (const int id : ids) {
        service_.cancel_rpc_task(id);
    }
}

void Pdf2OtherJobs::start_cad_job(const pdf2other_item& item, int serial) {
    auto* pool = cad_pool_.get();
    pool->add_task({[this, pool, item, serial] {
                        item->started = true;
                        const auto command = backends::pdf2cad_command(
                            item->source_path, item->output_path, item->target_format,
                            item->page_begin, item->page_end);
                        const backends::HelperResult result =
                            setup_.helper_dir.empty()
                                ? backends::run_helper_process(*pool, item->index, command)
                                : backends::run_child_process(*pool, item->index,
                                                              setup_.helper_dir + command.program,
                                                              command.arguments);
                        if (!result.cancelled()) {
                            finish_job(item, serial, result.exit_code, result.error);
                        }
                    },
                    item->index});
}

void Pdf2OtherJobs::start_ocr_job(const pdf2other_item& item, int serial, bool to_text) {
    auto* pool = ocr_pool_.get();
    const bool one_sheet = choice_.options.one_sheet;
    pool->add_task({[this, pool, item, serial, to_text, one_sheet] {
                        item->started = true;
                        const stop_publisher publish =
                            [this, item, serial](const std::shared_ptr<std::atomic<bool>>& stop) {
                                publish_stop(item, stop, serial);
                            };
                        int code = -1;
                        std::string message;
                        try {
                            if (to_text && setup_.ocr.to_text) {
                                code = setup_.ocr.to_text(item, *pool, publish);
                            } else if (!to_text && setup_.ocr.to_document) {
                                code = setup_.ocr.to_document(item, one_sheet, *pool, publish);
                            } else {
                                message = gbk("文字识别不可用");
                            }
                        } catch (const std::exception& e) {
                            message = e.what();
                        }
                        finish_job(item, serial, code, message);
                    },
                    item->index});
}

// A worker whose job was cancelled, or whose row went, before it could publish stops at once.
void Pdf2OtherJobs::publish_stop(const pdf2other_item& item,
                                 const std::shared_ptr<std::atomic<bool>>& stop, int serial) {
    const std::lock_guard lock(tab_mutex_);
    item->cancel_flag = stop;
    if (item->row == nullptr || (serial != 0 && serials_[item->index] != serial)) {
        *stop = true;
    }
}

int Pdf2OtherJobs::next_serial(int index) {
    return ++serials_[index];
}

void Pdf2OtherJobs::finish_job(const pdf2other_item& item, int serial, int code,
                               const std::string& message) {
    const std::lock_guard lock(tab_mutex_);
    if (serials_[item->index] == serial) {
        finish_locked(item, code, message);
    }
}

void Pdf2OtherJobs::finish_job(const pdf2other_item& item, int code, const std::string& message) {
    const std::lock_guard lock(tab_mutex_);
    finish_locked(item, code, message);
}

void Pdf2OtherJobs::finish_locked(const pdf2other_item& item, int code,
                                  const std::string& message) {
    if (!item->converting) {
        return;
    }
    const std::string text = pdf2other_report_text(message, code, item->ocr_used);
    report_outcome(item->convtype, item->selected_pages, code == 0, item->ocr_used, text);
    list_.set_item_state(item, code != 0 ? state_failed : state_succeeded);
    if (code != 0) {
        show_failure_words(item, text);
    }
    log_trace(trace_format().c_str(), item->source_path.c_str(), item->output_path.c_str(),
              code != 0 ? gbk("失败").c_str() : gbk("成功").c_str());
    job_done(false);
}

// The row's failed state says so in words, and its tooltip gives the details.
void Pdf2OtherJobs::show_failure_words(const pdf2other_item& item, const std::string& text) {
    toolkit::post_to_ui([item, words = gbk("转换失败"), text] {
        auto* failed = row_control(item->row, "failedHL");
        if (failed == nullptr || failed->GetChildCount() == 0) {
            return;
        }
        auto* label = failed->GetChildAt(0);
        label->SetText(words);
        label->SetToolTip(text);
    });
}

void Pdf2OtherJobs::job_done(bool reset) {
    if (reset) {
        running_ = 0;
    } else {
        int now = running_.load();
        while (now > 0 && !running_.compare_exchange_weak(now, now - 1)) {
        }
        if (now - 1 > 0) {
            return;
        }
    }
    if (batch_ended_) {
        batch_ended_();
    }
}

void Pdf2OtherJobs::cancel_job(const pdf2other_item& item, bool removal) {
    if (item->cancel_flag) {
        *item->cancel_flag = true;
    }
    if (removal) {
        cancel_tasks_of(item->index);
        count_pool_->cancel_task(item->index);
    } else {
        service_.cancel_rpc_task(item->task_id);
    }
    if (item->converting) {
        (item->ocr_used ? ocr_pool_ : cad_pool_)->cancel_task(item->index);
    }
}

void Pdf2OtherJobs::cancel_item(const pdf2other_item& item) {
    const std::lock_guard lock(tab_mutex_);
    if (!item->converting) {
        return;
    }
    cancel_job(item, false);
    next_serial(item->index);
    list_.set_item_state(item, state_waiting);
    started_.remove(item);
    job_done(false);
}

void Pdf2OtherJobs::delete_item(const pdf2other_item& item) {
    const std::lock_guard lock(tab_mutex_);
    const bool was_converting = item->converting;
    cancel_job(item, true);
    next_serial(item->index);
    item->converting = false;
    list_.remove_item(item);
    if (was_converting) {
        started_.remove(item);
        job_done(false);
    }
}

void Pdf2OtherJobs::clear() {
    const std::lock_guard lock(tab_mutex_);
    for (const auto& item : list_.items()) {
        cancel_job(item, true);
        item->converting = false;
    }
    list_.clear_items();
    job_done(true);
    started_.clear();
    scan_checks_ = 0;
}

bool Pdf2OtherJobs::tick() {
    if (running_ <= 0) {
        return false;
    }
    for (const auto& item : list_.items()) {
        if (item->progress <= kAnimationCeiling && item->started && item->animate) {
            list_.set_progress(item, item->progress + kAnimationStep);
        }
    }
    return true;
}

void Pdf2OtherJobs::on_service_result(S_RPC_RESULT& result) {
    try {
        if (result.bCancelled) {
            return;
        }
        const auto item = list_.find_item(result.iItemIndex);
        if (!item) {
            return;
        }
        switch (result.iFuncID) {
        case RPC_PDF_TO_OTHER:
            if (result.iKind == kProgressNotice) {
                item->started = true;
            } else if (result.iKind == kFinalResult) {
                finish_job(item, result.iReturnValue, result.strMsg);
                if (result.iReturnValue != 0 && !result.strMsg.empty()) {
                    static const std::string format = gbk("pdf转文件: 文件[%s]  错误[%s]");
                    log_error(format.c_str(), item->source_path.c_str(), result.strMsg.c_str());
                }
            }
            break;
        case RPC_PDF_PAGE_COUNT:
            list_.apply_page_count(item, result.iReturnValue);
            break;
        case RPC_PDF_IS_SCANNED:
            item->scanned = result.iReturnValue == 1;
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        log_error("[CPdf2OtherTab::aspose_callback][iFuncID=%d]%s", result.iFuncID, e.what());
    } catch (...) {
        log_error("[CPdf2OtherTab::aspose_callback][iFuncID=%d]SEH_UNKNOW_ERROR", result.iFuncID);
    }
}

std::vector<std::string> Pdf2OtherJobs::encrypted_checked_paths() const {
    std::vector<std::string> paths;
    for (const auto& item : list_.items()) {
        if (item->encrypted && item->checked) {
            paths.push_back(item->source_path);
        }
    }
    return paths;
}

std::vector<std::string> Pdf2OtherJobs::over_ocr_limit_paths() const {
    std::vector<std::string> paths;
    for (const auto& item : list_.items()) {
        if (ocr_limit_applies(*item)) {
            paths.push_back(item->source_path);
        }
    }
    return paths;
}

bool Pdf2OtherJobs::any_checked() const {
    const auto items = list_.items();
    return std::any_of(items.begin(), items.end(), [](const auto& item) { return item->checked; });
}

} // namespace jobs
