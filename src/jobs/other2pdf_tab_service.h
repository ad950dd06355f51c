#pragma once
// What the other-to-PDF tab asks of the conversion service, as an interface so that the tab's
// rules can be driven by a test without a service. aspose_other2pdf_service() is the program's:
// CAsposeService with the tab as the owner of every task.
//
// Threads: every call may be made from any thread (the tab calls from the user-interface and
// dispatcher threads). Results reach the callback given to listen() on the service's dispatcher
// thread, one at a time.

#include <memory>
#include <string>
#include <vector>

#include "service_link/dispatch_result.h"
#include "service_link/listener_subscription.h"

class CAsposeService;

namespace jobs {

class Other2PdfService {
public:
    virtual ~Other2PdfService() = default;

    virtual bool is_ready() = 0;
    // The id the next call's task will get (names the copies of Word files in use).
    virtual int next_task_id() = 0;
    // Each returns the task id; group and item_index come back in iGroup and iItemIndex.
    virtual int office_page_count(int group, int import_format, const std::string& path,
                                  int item_index) = 0;
    virtual int office_to_pdf(int group, int import_format, const std::string& input,
                              const std::string& output, const std::vector<int>& pages,
                              const std::string& extra_text, bool one_page, int item_index) = 0;
    virtual int images_to_pdf(int group, const std::vector<std::string>& images,
                              const std::string& output, bool uniform_size, int uniform_mode,
                              bool compress, int item_index) = 0;
    // Its results still arrive, with bCancelled set.
    virtual void cancel_rpc_task(int task_id) = 0;
    // Registers the owner's callback for as long as the subscription lives.
    virtual service_link::ListenerSubscription listen(const void* owner, rpc_callback callback) = 0;
};

std::shared_ptr<Other2PdfService> aspose_other2pdf_service(CAsposeService& service);

// Whether an office suite that com2pdf.exe can drive is installed: LibreOffice's soffice in
// $KALPORA_LIBREOFFICE_PROGRAM, in /usr/lib/libreoffice/program or on the PATH. Nothing is
// started. Any thread.
bool office_installed();

} // namespace jobs
