#pragma once
// COcrService: text recognition of one job of the image-to-other or PDF-to-other tab.
//
// Word and Excel output (image_to_document, pdf_to_document): the conversion service turns the
// source into page JPEGs below utility::zoomdir_dir(); then, by the installation's "ocr_mode":
//  - cloud: a recognition task is created on the API server, the pages are signed and uploaded to
//    object storage, the task is polled until its document is ready, and the document is
//    downloaded to the item's output path;
//  - local (the default): the helper "ocrdoc.exe" from the program folder recognises the pages
//    on this machine and writes the document to the output path (command line in ocr_local.h).
// Text output (image_to_text, pdf_to_text) always runs the helper "ocrtxt.exe".
//
// Ownership and threads: one object per job, made by the job function on the job's worker thread
// and held by a shared pointer for that one job. Construction registers the object as a result
// listener of the conversion service, destruction unregisters it (afterwards no callback of it
// runs). The operations block the calling worker thread for the whole job and must not run on
// the user-interface thread or the conversion service's dispatcher thread; one operation at a
// time per object. on_service_result runs on the dispatcher thread. `stop_flag` may be set from
// any thread (the tab sets it through the item's cancel_flag); the operations read it at each
// wait. Nothing here throws out of an operation.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/helper_commands.h"
#include "cloud/ocr_event.h"
#include "service_link/service_messages.h"

class CAsposeService;

namespace backends {
class CProcessThreadPool;
}

// "data" of an "ocr/create_task" or "ocr/oss_sign" reply.
struct ocr_task_reply {
    std::int64_t task_id = 0;
    std::string OSSAccessKeyId;
    std::string policy;
    std::string signature;
    std::string server; // read, never used
    std::string key;
    int success_action_status = 0;
    std::string callback;
    std::string download_url; // not empty from "ocr/create_task": the result exists already
};

// "data" of an "ocr/query_task_abbyy" reply.
struct ocr_query_reply {
    int code = 0; // 200: the document is ready at download_url
    std::string download_url;
};

namespace cloud {

// The fields of an image job item that recognition reads.
struct OcrImageJob {
    int index = 0;
    std::string source_path;
    std::string output_path;
    int convtype = 19; // 20: Excel workbook, anything else: Word document
};

// The fields of a PDF job item that recognition reads.
struct OcrPdfJob {
    int index = 0;
    std::string source_path;
    std::string output_path;
    int page_begin = 1;
    int page_end = 1;
    std::vector<int> excluded_pages;
    int convtype = 1; // 2: Excel workbook, anything else: Word document
};

template <class Item>
OcrImageJob ocr_image_job(const Item& item) {
    return {item.index, item.source_path, item.output_path, item.convtype};
}

template <class Item>
OcrPdfJob ocr_pdf_job(const Item& item) {
    return {item.index,    item.source_path,    item.output_path, item.page_begin,
            item.page_end, item.excluded_pages, item.convtype};
}

} // namespace cloud

class COcrService {
public:
    // Takes CAsposeService::instance() and starts the helpers from the program folder.
    COcrService();
    // Tests: a conversion service of their own and the folder (ending with "/") that "ocrdoc.exe"
    // and "ocrtxt.exe" are started from.
    COcrService(CAsposeService& service, std::string helper_dir);
    ~COcrService();
    COcrService(const COcrService&) = delete;
    COcrService& operator=(const COcrService&) = delete;

    // Word or Excel from one image item (s_image_2_other_list_item): 0 downloaded (cloud) or
    // written (local) to the output path; -1 stopped while the service made the page image; -2 the
    // service failed; -3 "ocr/create_task" not sent or received; -4 its reply not successful or not
    // readable; -5 the page could not be signed or uploaded; -6 polling failed, timed out or was
    // stopped; -7 the document could not be downloaded, or (local) the recognition helper failed.
    // `local_pool`: the pool whose cancel_task(index) kills the local helper; a private pool when
    // null.
    template <class Item>
    int image_to_document(const std::shared_ptr<Item>& item,
                          backends::CProcessThreadPool* local_pool = nullptr) {
        return image_to_document(cloud::ocr_image_job(*item), local_pool);
    }
    int image_to_document(const cloud::OcrImageJob& job, backends::CProcessThreadPool* local_pool);

    // Text from one image item with "ocrtxt.exe", registered in `pool` under the item's index so
    // that cancel_task kills it: the helper's exit code (0 success). A helper that could not be
    // started gives its system error number; a cancelled one sets stop_flag.
    template <class Item>
    int image_to_text(const std::shared_ptr<Item>& item, backends::CProcessThreadPool& pool) {
        return image_to_text(cloud::ocr_image_job(*item), pool);
    }
    int image_to_text(const cloud::OcrImageJob& job, backends::CProcessThreadPool& pool);

    // Word or Excel from one scanned PDF item (S_PDF_2_OTHER_LIST_ITEM): 0 done; -1 stopped while
    // the service rendered the pages; -2 the service failed; -3 no page image; -4 "ocr/create_task"
    // not sent or received; -5 its reply not successful or not readable; -6 a page could not be
    // signed or uploaded; -7 polling failed, timed out or was stopped; -8 the document could not be
    // downloaded, or (local) the recognition helper failed. `one_sheet`: an Excel workbook puts
    // every page on one sheet.
    template <class Item>
    int pdf_to_document(const std::shared_ptr<Item>& item, bool one_sheet,
                        backends::CProcessThreadPool* local_pool = nullptr) {
        return pdf_to_document(cloud::ocr_pdf_job(*item), one_sheet, local_pool);
    }
    int pdf_to_document(const cloud::OcrPdfJob& job, bool one_sheet,
                        backends::CProcessThreadPool* local_pool);

    // Text from one scanned PDF item with "ocrtxt.exe" (pages in excluded_pages left out); as
    // image_to_text.
    template <class Item>
    int pdf_to_text(const std::shared_ptr<Item>& item, backends::CProcessThreadPool& pool) {
        return pdf_to_text(cloud::ocr_pdf_job(*item), pool);
    }
    int pdf_to_text(const cloud::OcrPdfJob& job, backends::CProcessThreadPool& pool);

    // The listener of the conversion service (dispatcher thread): a cancelled result sets
    // stop_flag; a final result of function 110 or 111 sets service_ok (and for 110 keeps the
    // message, the rendered page names); every result ends the current wait.
    void on_service_result(const S_RPC_RESULT& result);

    // Replies of the API server: 0 "success" true and members read, -1 "success" not true (text
    // that is not JSON included), -2 a member of the wrong type.
    static int parse_task_reply(const std::string& reply, ocr_task_reply& out);
    static int parse_query_reply(const std::string& reply, ocr_query_reply& out);

    // Signs and uploads the page JPEGs in order, "page" counting from 1: 0, or -1 a page cannot
    // be decoded (nothing sent for it), -2 "ocr/oss_sign" not sent or received, -3 its reply not
    // successful or not readable, -4 an upload failed.
    int upload_pages(const std::vector<std::string>& pages, std::int64_t task_id);

    // Polls "ocr/query_task_abbyy" once a second until "code" is 200: 0 with the URL in
    // `download_url`; -1 a query not sent or received (no retry); -2 two hours passed or
    // stop_flag was set.
    int wait_for_result(std::int64_t task_id, std::string& download_url);

    // Set to stop the job; copied into the item's cancel_flag when the job starts.
    const std::shared_ptr<std::atomic<bool>> stop_flag;

private:
    bool stopped() const { return stop_flag->load(); }
    // Waits for the result of the service request `task_id` (0: the service is closing and sent
    // nothing): 0 success, -1 stopped, -2 the service reported failure.
    int wait_service(int task_id);
    // Runs one helper from helper_dir_ in `pool` under the job's index: its exit code; a
    // cancelled run sets stop_flag.
    int run_helper(int job_index, const backends::HelperCommand& command,
                   backends::CProcessThreadPool& pool);
    // "ocrdoc.exe" on the page images: 0, or `failure`.
    int run_local(bool excel, const std::string& output_path, bool one_sheet,
                  const std::vector<std::string>& pages, int job_index,
                  backends::CProcessThreadPool* pool, int failure);
    // Create the task, upload, poll, download: 0, or a code counting down from `first_code`.
    int cloud_document(const std::string& create_body, const std::vector<std::string>& pages,
                       const std::string& output_path, int first_code);

    CAsposeService& service_;
    const std::string helper_dir_;
    cloud::AutoResetEvent done_event_;
    // Written by on_service_result before it signals done_event_; read by the worker after its
    // wait returns (the event's mutex orders the two).
    bool service_ok_ = false;
    std::string service_message_;
};
