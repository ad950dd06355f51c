#include "jobs/image2other_tab_jobs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "backends/process_thread_pool.h"
#include "cloud/ocr_service.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "jobs/outcome_report.h"
#include "jobs/output_names.h"
#include "platform/encoding.h"
#include "service_link/service_codes.h"
#include "service_link/service_messages.h"

namespace jobs {
namespace {

constexpr int kAnimationCeiling = 80;
constexpr int kAnimationStep = 5;
constexpr int kImagePageCount = 1;

constexpr std::array<s_image2other_target, 3> kTargets{{
    {"imgToWordOpt", FORMAT_DOCX, kind_image_to_word, 0},
    {"imgToExcelOpt", FORMAT_XLSX, kind_image_to_excel, 1},
    {"imgToTxtOpt", FORMAT_TXT, kind_image_to_text, 2},
}};

const std::string& trace_format() {
    static const std::string text = gbk("图片转文件 %s => %s %s");
    return text;
}

} // namespace

std::optional<s_image2other_target> image2other_target(std::string_view option_name) {
    for (const auto& target : kTargets)
        if (target.option == option_name)
            return target;
    return std::nullopt;
}

s_image2other_ocr image2other_ocr(CAsposeService& service, std::string helper_dir) {
    if (helper_dir.empty())
        helper_dir = utility::program_dir();
    s_image2other_ocr ocr;
    ocr.to_document = [&service, helper_dir](const image2other_item& item,
                                             backends::CProcessThreadPool& pool,
                                             const adopt_stop_flag& adopt_stop) {
        COcrService client(service, helper_dir);
        adopt_stop(client.stop_flag);
        return client.image_to_document(item, &pool);
    };
    ocr.to_text = [&service, helper_dir](const image2other_item& item,
                                         backends::CProcessThreadPool& pool,
                                         const adopt_stop_flag& adopt_stop) {
        COcrService client(service, helper_dir);
        adopt_stop(client.stop_flag);
        return client.image_to_text(item, pool);
    };
    return ocr;
}

Image2OtherJobs::Image2OtherJobs(CImage2OtherList& list, s_image2other_setup setup,
                                 std::function<void()> batch_ended)
    : list_(list), setup_(std::move(setup)), batch_ended_(std::move(batch_ended)),
      target_format_(kTargets[0].format), convtype_(kTargets[0].convtype),
      ocr_pool_(std::make_shared<backends::CProcessThreadPool>(1)) {}

Image2OtherJobs::~Image2OtherJobs() {
    {
        const std::lock_guard lock(tab_mutex_);
        for (const auto& item : list_.items()) {
            cancel_job(item);
            item->converting = false;
        }
    }
    ocr_pool_->stop();
}

void Image2OtherJobs::choose_target(const s_image2other_target& target) {
    target_format_ = target.format;
    convtype_ = target.convtype;
}

bool Image2OtherJobs::add_file(const std::string& path) {
    if (!file_exists(path) || list_.contains_path(path))
        return false;
    auto item = std::make_shared<s_image_2_other_list_item>();
    const s_path_parts parts = split_path(path);
    item->source_path = path;
    item->file_name = parts.file_name;
    item->source_dir = parts.dir;
    item->stem = parts.stem;
    std::error_code error;
    const auto size = std::filesystem::file_size(platform::native_path(path), error);
    item->file_size = error ? 0 : static_cast<int>(std::min<std::uintmax_t>(size, INT32_MAX));
    return list_.add_item(item) >= 0;
}

bool Image2OtherJobs::any_checked() const {
    for (const auto& item : list_.items())
        if (item->checked)
            return true;
    return false;
}

void Image2OtherJobs::start_job(const image2other_item& item) {
    if (!item || item->converting)
        return;
    item->target_format = target_format_;
    item->convtype = convtype_;
    item->target_ext = format_extension(target_format_);
    const s_export_choice where = setup_.export_folder ? setup_.export_folder() : s_export_choice{};
    const s_output_name name =
        output_name_file(output_name_base(item->source_dir, where.use_export_dir, where.export_dir),
                         item->stem, item->target_ext);
    apply_output_name(*item, name);
    item->started = false;
    item->cancel_flag = nullptr;
    started_.add(item);
    ++running_;
    list_.set_item_state(item, state_converting);
    if (!name.ok()) {
        finish_job(item, -1, name.error);
        return;
    }
    auto* pool = ocr_pool_.get();
    pool->add_task({[this, item] { run_job(item); }, item->index});
}

int Image2OtherJobs::start_checked() {
    if (list_.is_empty() || running_ > 0)
        return 0;
    int started = 0;
    for (const auto& item : list_.items()) {
        if (item->checked) {
            start_job(item);
            ++started;
        }
    }
    return started;
}

// On the pool's thread. The job keeps its own stop flag: after a cancel the row may be started
// again, and the item's cancel_flag is then the next job's.
void Image2OtherJobs::run_job(const image2other_item& item) {
    item->started = true;
    stop_flag_ptr stop;
    const adopt_stop_flag adopt = [this, &item, &stop](const stop_flag_ptr& flag) {
        const std::lock_guard lock(tab_mutex_);
        stop = flag;
        if (item->converting)
            item->cancel_flag = flag;
        else
            *flag = true; // cancelled or deleted before its client existed
    };
    int code = -1;
    std::string message;
    try {
        const auto& run =
            item->target_format == FORMAT_TXT ? setup_.ocr.to_text : setup_.ocr.to_document;
        if (run)
            code = run(item, *ocr_pool_, adopt);
        else
            message = gbk("文字识别不可用");
    } catch (const std::exception& e) {
        message = e.what();
    }
    const bool stopped = stop && *stop;
    if (!stopped)
        finish_job(item, code, message);
}

void Image2OtherJobs::finish_job(const image2other_item& item, int code,
                                 const std::string& message) {
    const std::lock_guard lock(tab_mutex_);
    if (!item->converting)
        return;
    report_outcome(item->convtype, kImagePageCount, code == 0, true, error_text(message, code));
    list_.set_item_state(item, code != 0 ? state_failed : state_succeeded);
    log_trace(trace_format().c_str(), item->source_path.c_str(), item->output_path.c_str(),
              code != 0 ? gbk("失败").c_str() : gbk("成功").c_str());
    job_done(false);
}

void Image2OtherJobs::job_done(bool reset) {
    if (reset) {
        running_ = 0;
    } else {
        int now = running_.load();
        while (now > 0 && !running_.compare_exchange_weak(now, now - 1)) {
        }
        if (now - 1 > 0)
            return;
    }
    if (batch_ended_)
        batch_ended_();
}

// Under tab_mutex_.
void Image2OtherJobs::cancel_job(const image2other_item& item) {
    if (!item->converting)
        return;
    if (item->cancel_flag)
        *item->cancel_flag = true;
    ocr_pool_->cancel_task(item->index);
}

void Image2OtherJobs::cancel_item(const image2other_item& item) {
    const std::lock_guard lock(tab_mutex_);
    if (!item->converting)
        return;
    cancel_job(item);
    list_.set_item_state(item, state_waiting);
    started_.remove(item);
    job_done(false);
}

void Image2OtherJobs::delete_item(const image2other_item& item) {
    const std::lock_guard lock(tab_mutex_);
    const bool was_converting = item->converting;
    cancel_job(item);
    item->converting = false;
    list_.remove_item(item);
    if (was_converting) {
        started_.remove(item);
        job_done(false);
    }
}

void Image2OtherJobs::clear() {
    const std::lock_guard lock(tab_mutex_);
    for (const auto& item : list_.items()) {
        cancel_job(item);
        item->converting = false;
    }
    list_.clear_items();
    job_done(true);
    started_.clear();
}

bool Image2OtherJobs::tick() {
    if (running_ <= 0)
        return false;
    for (const auto& item : list_.items())
        if (item->progress <= kAnimationCeiling && item->started)
            list_.set_progress(item, item->progress + kAnimationStep);
    return true;
}

} // namespace jobs
