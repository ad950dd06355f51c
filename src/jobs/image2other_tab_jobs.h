#pragma once
// Image2OtherJobs: the jobs of the image-to-other tab without its window. It adds JPEG and PNG
// files to the tab's list, names each job's output, runs the jobs one after another on the tab's
// one-thread recognition pool (Word and Excel through COcrService's image_to_document, text
// through its image_to_text, i.e. ocrtxt.exe), finishes, cancels and deletes them, counts the
// running ones, and tells the tab when a batch ends. The tab (image2other_tab.h) turns clicks
// into these calls and shows what they decide.
//
// Threads:
// - add_file, start_job, start_checked, cancel_item, delete_item, clear and choose_target:
//   user-interface thread.
// - Jobs run on the pool's thread and finish there. tick: the timer thread. running_jobs,
//   take_first_succeeded: any thread.
//
// Locks: tab_mutex_ serialises the end of a job (finish_job) with delete, cancel and clear, so
// that a result never lands on an item that is being cancelled or removed and a job is counted
// down once only; it is taken before the list's mutex. batch_ended runs with tab_mutex_ held and
// must not call back into this object (the tab posts its work to the user-interface thread).
//
// Ownership: the list belongs to the tab's page and outlives this object; the pool is owned here
// and stopped (helper killed, worker joined) by the destructor, which first cancels every job.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/convert_lists.h"
#include "jobs/tab_common.h"

class CAsposeService;
namespace backends {
class CProcessThreadPool;
}

namespace jobs {

using image2other_item = std::shared_ptr<s_image_2_other_list_item>;

// The tab's three targets: the option of the group "img2OtherGrp", the output format, the
// conversion kind and the page of "miscTabs".
struct s_image2other_target {
    std::string_view option;
    int format;
    int convtype;
    int misc_page;
};
std::optional<s_image2other_target> image2other_target(std::string_view option_name);

// Recognition back ends, run on the pool's thread: each makes the job's recognition client,
// hands its stop flag to `adopt_stop` before the work begins (the jobs store it as the item's
// cancel_flag, or set it at once when the row was cancelled meanwhile), runs the job in `pool`
// (so that cancelling the job kills its helper) and returns the code (0 success).
using stop_flag_ptr = std::shared_ptr<std::atomic<bool>>;
using adopt_stop_flag = std::function<void(const stop_flag_ptr&)>;
struct s_image2other_ocr {
    using back_end = std::function<int(const image2other_item&, backends::CProcessThreadPool& pool,
                                       const adopt_stop_flag& adopt_stop)>;
    back_end to_document;
    back_end to_text;
};

// The back ends on COcrService, helpers from `helper_dir` (ending with "/"; empty: the program
// folder).
s_image2other_ocr image2other_ocr(CAsposeService& service, std::string helper_dir);

struct s_image2other_setup {
    ExportFolder export_folder;          // none: outputs beside their sources
    s_image2other_ocr ocr;               // none: COcrService on the tab's service
    std::function<bool()> service_ready; // none: the tab's service says
};

class Image2OtherJobs {
public:
    // batch_ended is called (on any thread, with tab_mutex_ held) when the last running job of a
    // batch has ended or the list was cleared.
    Image2OtherJobs(CImage2OtherList& list, s_image2other_setup setup,
                    std::function<void()> batch_ended);
    ~Image2OtherJobs();
    Image2OtherJobs(const Image2OtherJobs&) = delete;
    Image2OtherJobs& operator=(const Image2OtherJobs&) = delete;

    // The user's target (the output format and conversion kind copied into each job at start).
    void choose_target(const s_image2other_target& target);
    int target_format() const { return target_format_; }
    int convtype() const { return convtype_; }

    // Adds one image unless nothing exists at the path or the list has it already (byte for
    // byte). True when a row was added.
    bool add_file(const std::string& path);

    // Names the output, queues the job behind any running one, marks the row converting. A job
    // whose output cannot be named fails at once with the reason.
    void start_job(const image2other_item& item);
    // start_job for every checked item in list order, unless the list is empty or a batch runs.
    // The number started.
    int start_checked();
    bool any_checked() const;

    // The end of a job: report, row state, trace line, batch count. Nothing unless the item is
    // converting.
    void finish_job(const image2other_item& item, int code, const std::string& message);

    // The row's cancel button: the job stops (dropped from the queue, or its helper killed) and
    // the row waits again.
    void cancel_item(const image2other_item& item);
    // The row's delete button: the job stops and the row goes.
    void delete_item(const image2other_item& item);
    // Every started job stops, every row goes, the batch ends.
    void clear();

    // One step of the progress animation: every started job whose bar is at most 80 climbs by 5.
    // False when no job runs (the animation stops).
    bool tick();

    int running_jobs() const { return running_.load(); }
    // The first job of the batch that succeeded; forgets the batch's jobs.
    image2other_item take_first_succeeded() { return started_.take_first_succeeded(); }

    CImage2OtherList& list() { return list_; }

private:
    void run_job(const image2other_item& item);
    void cancel_job(const image2other_item& item);
    void job_done(bool reset);

    CImage2OtherList& list_;
    s_image2other_setup setup_;
    std::function<void()> batch_ended_;
    int target_format_;
    int convtype_;

    std::mutex tab_mutex_; // serialises job ends with delete, cancel and clear (see above)
    std::atomic<int> running_{0};
    StartedJobs<s_image_2_other_list_item> started_;
    std::shared_ptr<backends::CProcessThreadPool> ocr_pool_;
};

} // namespace jobs
