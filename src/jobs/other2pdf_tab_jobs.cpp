// COther2PdfTab: starting, ending and cancelling jobs, and the service's results.

#include <exception>

#include "backends/helper_process.h"
#include "foundation/log.h"
#include "jobs/other2pdf_tab.h"
#include "jobs/outcome_report.h"
#include "jobs/output_names.h"
#include "service_link/rpc_message.h"
#include "service_link/service_codes.h"

namespace {

// The code a job ends with when no output name is left for it.
constexpr int kNoOutputName = -1;
constexpr int kProgressStep = 5;
constexpr int kProgressCeiling = 80; // the bar climbs to 85 at most before the job ends

} // namespace

int COther2PdfTab::send_task(jobs::TaskKind kind, int group, std::vector<int> items,
                             const std::function<int()>& send) {
    const std::lock_guard lock(send_mutex_);
    const int task = send();
    tasks_.add(task, kind, group, std::move(items));
    return task;
}

bool COther2PdfTab::set_output(const item_ptr& item) {
    const auto& group = jobs::other2pdf_group(item->source_group);
    item->convtype = group.convtype;
    item->import_format = group.import_format;
    const auto choice = export_folder_ ? export_folder_() : jobs::s_export_choice{};
    const auto base =
        jobs::output_name_base(item->source_dir, choice.use_export_dir, choice.export_dir);
    const auto name = jobs::output_name_file(base, item->stem, "pdf");
    if (!jobs::apply_output_name(*item, name)) {
        log_error("[COther2PdfTab::set_output]%s", name.error.c_str());
        return false;
    }
    return true;
}

void COther2PdfTab::start_job(const item_ptr& item) {
    const int group = item->source_group;
    auto* list = this->list(group);
    if (list == nullptr)
        return;
    if (group != jobs::kImageGroup && item->encrypted)
        return; // a password-protected document is never started
    const bool named = set_output(item);
    // Converting before the request goes out: a quick answer must find the job running.
    batches_.begin(group, item);
    list->set_item_state(item, jobs::state_converting);
    if (!named) {
        finish_job(item, kNoOutputName, jobs::gbk("无法命名输出文件"));
        return;
    }
    if (group == jobs::kImageGroup) {
        item->task_id = send_task(jobs::TaskKind::conversion, group, {item->index}, [&] {
            return service_->images_to_pdf(jobs::kImageGroup, {item->source_path},
                                           item->output_path, uniform_size_, uniform_mode_,
                                           compress_images_, item->index);
        });
    } else if (com_mode(group)) {
        com_pool_->add_task(
            {[this, item, one_page = excel_one_page_] { com2pdf_job(item, one_page); },
             jobs::com_job_key(group, item->index)});
    } else {
        item->task_id = send_task(jobs::TaskKind::conversion, group, {item->index}, [&] {
            return service_->office_to_pdf(group, item->import_format, item->source_path,
                                           item->output_path, item->excluded_pages,
                                           item->extra_text, excel_one_page_, item->index);
        });
    }
}

void COther2PdfTab::convert_all(int group) {
    auto* list = this->list(group);
    if (list == nullptr || batches_.running(group) > 0 || list->is_empty())
        return;
    const auto items = list->items();
    if (group == jobs::kImageGroup && merge_images_) {
        convert_merged(items);
    } else {
        for (const auto& item : items)
            if (item->checked)
                start_job(item);
    }
    start_progress_animation(group);
}

void COther2PdfTab::convert_merged(const std::vector<item_ptr>& items) {
    auto* list = this->list(jobs::kImageGroup);
    if (items.empty() || list == nullptr)
        return;
    // The first image of the list names the PDF, checked or not.
    const auto& first = items.front();
    const bool named = set_output(first);
    std::vector<item_ptr> members;
    for (const auto& item : items) {
        if (!item->checked)
            continue;
        item->output_dir = first->output_dir;
        item->output_path = first->output_path;
        item->output_is_folder = false;
        batches_.begin(jobs::kImageGroup, item);
        list->set_item_state(item, jobs::state_converting);
        members.push_back(item);
    }
    if (members.empty())
        return;
    if (!named) {
        for (const auto& item : members)
            finish_job(item, kNoOutputName, jobs::gbk("无法命名输出文件"));
        return;
    }
    std::vector<std::string> paths;
    std::vector<int> indexes;
    for (const auto& item : members) {
        paths.push_back(item->source_path);
        indexes.push_back(item->index);
    }
    first->task_id = send_task(jobs::TaskKind::conversion, jobs::kImageGroup, indexes, [&] {
        return service_->images_to_pdf(jobs::kImageGroup, paths, first->output_path, uniform_size_,
                                       uniform_mode_, compress_images_, first->index);
    });
}

void COther2PdfTab::com2pdf_job(const item_ptr& item, bool one_page) {
    item->started = true;
    const auto command =
        backends::com2pdf_command(item->source_group, item->source_path, item->output_path,
                                  item->page_begin, item->page_end, item->excluded_pages, one_page);
    const auto result = backends::run_helper_process(
        *com_pool_, jobs::com_job_key(item->source_group, item->index), command);
    if (!result.cancelled())
        finish_job(item, result.exit_code, result.error);
}

void COther2PdfTab::aspose_callback(S_RPC_RESULT& result) {
    try {
        if (result.bCancelled || !jobs::is_other2pdf_group(result.iGroup))
            return;
        { const std::lock_guard wait_for_booking(send_mutex_); }
        switch (result.iFuncID) {
        case RPC_OFFICE_TO_PDF:
            on_office_result(result);
            break;
        case RPC_IMAGES_TO_PDF:
            on_images_result(result);
            break;
        case RPC_OFFICE_PAGE_COUNT:
            if (result.iKind == kFinalResult) {
                tasks_.finished(result.iTaskID);
                auto* list = this->list(result.iGroup);
                if (auto item = list ? list->find_item(result.iItemIndex) : nullptr)
                    list->apply_page_count(item, result.iReturnValue);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        log_error("[COther2PdfTab::aspose_callback]%s", e.what());
    }
}

void COther2PdfTab::on_office_result(const S_RPC_RESULT& result) {
    if (result.iKind == kFinalResult)
        tasks_.finished(result.iTaskID);
    auto* list = this->list(result.iGroup);
    const auto item = list ? list->find_item(result.iItemIndex) : nullptr;
    if (!item || !item->converting)
        return;
    if (result.iKind == kProgressNotice) {
        item->started = true;
        return;
    }
    finish_job(item, result.iReturnValue, result.strMsg);
    if (result.iReturnValue != 0 && !result.strMsg.empty())
        log_failure(item->source_path, result.strMsg);
}

void COther2PdfTab::on_images_result(const S_RPC_RESULT& result) {
    auto* list = this->list(jobs::kImageGroup);
    if (list == nullptr)
        return;
    // The images the task still serves; a task the book does not know serves its own item.
    auto indexes = tasks_.items_of(result.iTaskID);
    if (indexes.empty())
        indexes.push_back(result.iItemIndex);
    if (result.iKind == kFinalResult)
        tasks_.finished(result.iTaskID);
    std::string failed_source;
    for (const int index : indexes) {
        const auto item = list->find_item(index);
        if (!item || !item->converting)
            continue;
        if (failed_source.empty())
            failed_source = item->source_path;
        if (result.iKind == kProgressNotice)
            item->started = true;
        else
            finish_job(item, result.iReturnValue, result.strMsg);
    }
    if (result.iKind == kFinalResult && result.iReturnValue != 0 && !failed_source.empty())
        log_failure(failed_source, result.strMsg);
}

void COther2PdfTab::log_failure(const std::string& source_path, const std::string& message) {
    const std::string line =
        jobs::gbk("文件转pdf: 文件[") + source_path + jobs::gbk("]  错误[") + message + "]";
    log_error("%s", line.c_str());
}

void COther2PdfTab::finish_job(const item_ptr& item, int code, const std::string& message) {
    const int group = item->source_group;
    auto* list = this->list(group);
    {
        const std::lock_guard lock(tab_mutex_);
        if (!item->converting || list == nullptr)
            return;
        list->set_item_state(item, code == 0 ? jobs::state_succeeded : jobs::state_failed);
    }
    jobs::report_outcome(item->convtype, item->selected_pages, code == 0, false,
                         jobs::error_text(message, code));
    const std::string line = jobs::gbk("文件转pdf ") + item->source_path + " => " +
                             item->output_path + " " + jobs::gbk(code == 0 ? "成功" : "失败");
    log_trace("%s", line.c_str());
    job_done(group, item);
}

void COther2PdfTab::job_done(int group, const item_ptr& item) {
    if (batches_.end(group, item))
        end_batch(group);
}

void COther2PdfTab::end_batch(int group) {
    // Jobs end on the dispatcher and pool threads; the controls change on the loop.
    ui_.post([this, group] {
        if (batches_.running(group) > 0)
            return;
        auto& controls = groups_[static_cast<std::size_t>(group)].controls;
        controls.show_busy(false);
        controls.select_all(false, true);
        controls.click_finish(static_cast<std::uintptr_t>(group + 1), true);
    });
}

void COther2PdfTab::start_progress_animation(int group) {
    if (batches_.running(group) <= 0)
        return;
    groups_[static_cast<std::size_t>(group)].controls.show_busy(true);
    ticker_->arm(group);
}

bool COther2PdfTab::progress_tick(int group) {
    auto* list = this->list(group);
    if (list == nullptr)
        return false;
    for (const auto& item : list->items())
        if (item->started && item->progress <= kProgressCeiling)
            list->set_progress(item, item->progress + kProgressStep);
    return batches_.running(group) > 0;
}

void COther2PdfTab::cancel_job(const item_ptr& item, bool removal) {
    const int group = item->source_group;
    for (const int task : tasks_.leave(group, item->index, !removal))
        service_->cancel_rpc_task(task);
    if (item->converting && group != jobs::kImageGroup)
        com_pool_->cancel_task(jobs::com_job_key(group, item->index));
}
