/*
 * Builds the two recognition callbacks for the PDF-to-other jobs. Each call makes a fresh
 * COcrService client for its item, hands the client's stop flag to the publisher, and only then
 * runs the document or text conversion on the given pool. The service is captured by reference and
 * the helper folder by value, so the service must outlive the returned callbacks.
 */
#include "jobs/pdf2other_ocr.h"

#include "cloud/ocr_service.h"
#include "foundation/folders.h"

namespace jobs {

s_pdf2other_ocr pdf2other_ocr(CAsposeService& service, std::string helper_dir) {
    // The empty folder is replaced before the lambdas copy it, so every client is given a real
    // folder.
    if (helper_dir.empty()) {
        helper_dir = utility::program_dir();
    }
    s_pdf2other_ocr ocr;
    ocr.to_document = [&service, helper_dir](const pdf2other_item& item, bool one_sheet,
                                             backends::CProcessThreadPool& pool,
                                             const stop_publisher& publish) {
        COcrService client(service, helper_dir);
        // Publishing happens before the conversion starts, so a cancel that comes during the run
        // can reach this client's flag.
        publish(client.stop_flag);
        return client.pdf_to_document(item, one_sheet, &pool);
    };
    ocr.to_text = [&service, helper_dir](const pdf2other_item& item,
                                         backends::CProcessThreadPool& pool,
                                         const stop_publisher& publish) {
        COcrService client(service, helper_dir);
        publish(client.stop_flag);
        return client.pdf_to_text(item, pool);
    };
    return ocr;
}

} // namespace jobs
