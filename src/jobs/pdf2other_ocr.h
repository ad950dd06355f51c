#pragma once
// The PDF-to-other tab's recognition back ends on COcrService: one recognition client per job,
// made on the OCR pool's thread, its stop flag published into the item's cancel_flag before it
// runs, so that cancelling or deleting the row stops it. Helpers (ocrdoc.exe, ocrtxt.exe) are
// started from `helper_dir` (ending with "/"; the program folder when empty).

#include <string>

#include "jobs/pdf2other_jobs.h"

namespace jobs {

s_pdf2other_ocr pdf2other_ocr(CAsposeService& service, std::string helper_dir);

} // namespace jobs
