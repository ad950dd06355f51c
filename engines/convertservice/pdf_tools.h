#pragma once
// Page-exact PDF work on qpdf: split, merge, compression, decrypting and encrypting
// (AES-256). Every output is written whole or not at all. Paths are native; passwords UTF-8.

#include <filesystem>
#include <string>
#include <vector>

#include "convertservice/job_result.h"

namespace convertservice {

struct split_request {
    std::filesystem::path input;
    std::vector<int> excluded;
    int mode = 0; // 0 every `per_file` pages, 1 at `positions`, 2 the pages not excluded
    int per_file = 1;
    std::vector<int> positions;   // last page of each part but the last
    std::filesystem::path output; // "<folder>/<stem>.pdf": parts go to the folder
};

// Parts are named after the input and their page range: "<input stem>_<first>-<last>.pdf".
// Excluded pages are left out of every part; a part left empty is not written.
job_result split_pdf(const split_request& request);

job_result merge_pdfs(const std::vector<std::filesystem::path>& inputs,
                      const std::vector<std::vector<int>>& excluded,
                      const std::filesystem::path& output);

// Object streams, streams recompressed at Flate's best level, identical streams stored once,
// thumbnails, applications' private data and unused resources dropped; images drawn at more than
// 150 dpi are resampled to it, grey and colour images re-encoded as JPEG (at the lowest quality
// that keeps 30 dB PSNR, or with `advanced` at `quality`, 1-100) and other images written again
// losslessly with PNG predictors, each image keeping the smallest of its versions. The result is
// never larger than the input: when it would be, the input's bytes are kept.
job_result compress_pdf(const std::filesystem::path& input, const std::vector<int>& excluded,
                        bool advanced, int quality, const std::filesystem::path& output);

job_result decrypt_pdf(const std::filesystem::path& input, const std::string& password,
                       const std::filesystem::path& output);

// AES-256 with the password as user password (and owner password).
job_result encrypt_pdf(const std::filesystem::path& input, const std::string& password,
                       const std::filesystem::path& output);

} // namespace convertservice
