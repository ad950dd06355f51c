#pragma once
// Pdf2OtherJobs: the jobs of the PDF-to-other tab without its window. It adds files to the tab's
// list, asks for page counts and scan checks, starts each job on its back end (the conversion
// service, pdf2cad.exe on the CAD pool, or recognition on the OCR pool), receives the results,
// finishes, cancels and deletes jobs, counts the running ones, and tells the tab when a batch ends.
// The tab (pdf2other_tab.h) turns clicks into these calls and shows what they decide.
//
// Threads:
// - add_file, start_job, cancel_item, delete_item, clear and the option setters: user-interface
//   thread (they add rows or read the options the user set).
// - on_service_result: the service's dispatcher thread. Pool jobs run on the pools' threads.
//   tick: the timer thread. running_jobs, take_first_succeeded: any thread.
// - finish_job runs on whatever thread the back end answers on.
//
// Locks: tab_mutex_ serialises the end of a job (finish_job, a page count found while the service
// was not ready) with delete, cancel and clear, so that a result never lands on an item that is
// being cancelled or removed and a job is counted down once only; it is taken before the list's
// mutex. No lock is held while a callback of the owner (batch_ended) runs... except tab_mutex_
// itself, so batch_ended must not call back into this object: the tab posts its work to the
// user-interface thread.
//
// Ownership: the list belongs to the tab's page, the service outlives the tab, the pools are
// owned here and stopped (helpers killed, workers joined) by the destructor, which first stops
// the service's results and cancels every item.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/convert_lists.h"
#include "jobs/tab_common.h"
#include "service_link/listener_subscription.h"
#include "service_link/service_messages.h"

class CAsposeService;
namespace backends {
class CProcessThreadPool;
}

namespace jobs {

using pdf2other_item = std::shared_ptr<S_PDF_2_OTHER_LIST_ITEM>;

// Recognition back ends, run on the OCR pool's thread. Each makes its recognition client, hands
// the client's stop flag to `publish` (which stores it in the item's cancel_flag under the tab's
// mutex, set already when the job was cancelled meanwhile), runs the job and returns its code
// (0 success).
using stop_publisher = std::function<void(const std::shared_ptr<std::atomic<bool>>& stop)>;
struct s_pdf2other_ocr {
    std::function<int(const pdf2other_item&, bool one_sheet, backends::CProcessThreadPool& pool,
                      const stop_publisher& publish)>
        to_document;
    std::function<int(const pdf2other_item&, backends::CProcessThreadPool& pool,
                      const stop_publisher& publish)>
        to_text;
};

// Where the jobs find what they run.
struct s_pdf2other_setup {
    ExportFolder export_folder; // none: outputs beside their sources
    std::string helper_dir;     // folder of pdf2cad.exe ending with "/"; empty: the program folder
    int pool_threads = 0;       // threads of the CAD and page-count pools; 0: physical cores
    s_pdf2other_ocr ocr;        // none: recognition jobs fail
};

// The user's choices that a job copies when it starts.
struct s_pdf2other_choice {
    int target_format = FORMAT_DOCX;
    int convtype = 1;
    bool ocr_on = false;
    s_pdf_to_other_options options; // easy_edit, one_sheet, one_image, image_setting (300)
};

class Pdf2OtherJobs {
public:
    // batch_ended is called (on any thread, with tab_mutex_ held) when the last running job of a
    // batch has ended or the list was cleared.
    Pdf2OtherJobs(CPDF2OtherList& list, CAsposeService& service, s_pdf2other_setup setup,
                  std::function<void()> batch_ended);
    ~Pdf2OtherJobs();
    Pdf2OtherJobs(const Pdf2OtherJobs&) = delete;
    Pdf2OtherJobs& operator=(const Pdf2OtherJobs&) = delete;

    s_pdf2other_choice& choice() { return choice_; }
    const s_pdf2other_choice& choice() const { return choice_; }

    // Adds one PDF unless nothing exists at the path or the list has it already (byte for byte).
    // Asks the service for its page count and, within the allowance, its scan check; before the
    // service is ready, counts its pages on the count pool. True when a row was added.
    bool add_file(const std::string& path);

    // Starts the item's job on its back end. False (nothing started) for a damaged or encrypted
    // document and when the recognition page limit applies. A job whose output cannot be named
    // starts and fails at once with the reason.
    bool start_job(const pdf2other_item& item);
    // start_job for every checked item in list order, unless the list is empty or a batch runs.
    // The number started.
    int start_checked();

    // The end of a job: report, row state, trace line, batch count. Nothing unless the item is
    // converting.
    void finish_job(const pdf2other_item& item, int code, const std::string& message);
    // The same for a pool job: only while the item's job is still the one started as `serial`
    // (a job cancelled and started again has a new serial, so the old worker ends nothing).
    void finish_job(const pdf2other_item& item, int serial, int code, const std::string& message);

    // The row's cancel button: the job stops, the row waits again.
    void cancel_item(const pdf2other_item& item);
    // The row's delete button: the job stops and the row goes.
    void delete_item(const pdf2other_item& item);
    // Every job stops, every row goes, the batch ends, the scan-check allowance is restored.
    void clear();

    // One step of the progress animation: every started, animated job whose bar is at most 80
    // climbs by 5. False when no job runs (the animation stops).
    bool tick();

    // Results of the service addressed to this tab.
    void on_service_result(S_RPC_RESULT& result);

    int running_jobs() const { return running_.load(); }
    int scan_checks() const { return scan_checks_.load(); }
    // The first job of the batch that succeeded (for the conversion-finished dialog); forgets the
    // batch's jobs.
    pdf2other_item take_first_succeeded() { return started_.take_first_succeeded(); }

    // Paths the dialogs list before a batch: checked encrypted items; every item (ticked or not)
    // over the recognition page limit under the current choice.
    std::vector<std::string> encrypted_checked_paths() const;
    std::vector<std::string> over_ocr_limit_paths() const;
    bool any_checked() const;
    bool ocr_limit_applies(const S_PDF_2_OTHER_LIST_ITEM& item) const;

    CPDF2OtherList& list() { return list_; }

private:
    void cancel_job(const pdf2other_item& item, bool removal);
    void job_done(bool reset);
    void count_pages_locally(const pdf2other_item& item);
    void start_service_job(const pdf2other_item& item);
    void start_cad_job(const pdf2other_item& item, int serial);
    void start_ocr_job(const pdf2other_item& item, int serial, bool to_text);
    void show_failure_words(const pdf2other_item& item, const std::string& text);
    // The service tasks this tab asked for an item. Indexes are per list, and cancelling by item
    // index would reach other pages' tasks of the same index: the tab cancels its own by id.
    void remember_task(int index, int task_id);
    void cancel_tasks_of(int index);
    // Stores a worker's stop flag in the item (under tab_mutex_, as cancel_job reads it there);
    // `serial`: the job the worker runs (0: a page count).
    void publish_stop(const pdf2other_item& item, const std::shared_ptr<std::atomic<bool>>& stop,
                      int serial);
    void finish_locked(const pdf2other_item& item, int code, const std::string& message);
    int next_serial(int index); // with tab_mutex_ held

    CPDF2OtherList& list_;
    CAsposeService& service_;
    s_pdf2other_setup setup_;
    std::function<void()> batch_ended_;
    s_pdf2other_choice choice_; // user-interface thread

    std::mutex tab_mutex_; // serialises job ends with delete, cancel and clear (see above)
    std::atomic<int> running_{0};
    std::atomic<int> scan_checks_{0};
    StartedJobs<S_PDF_2_OTHER_LIST_ITEM> started_;
    std::mutex tasks_mutex_;                // guards tasks_
    std::map<int, std::vector<int>> tasks_; // item index -> task ids asked for it
    std::map<int, int> serials_;            // item index -> serial of its job; tab_mutex_

    std::shared_ptr<backends::CProcessThreadPool> ocr_pool_;
    std::shared_ptr<backends::CProcessThreadPool> cad_pool_;
    std::shared_ptr<backends::CProcessThreadPool> count_pool_;
    // Last: unregistered first, so no result arrives while the rest goes.
    service_link::ListenerSubscription subscription_;
};

} // namespace jobs
