#pragma once
// Lines of a page with the PP-OCRv4 models, read by the recogniser process (node/recognise.mjs).
//
// The reader starts the recogniser on the first page, keeps it for the pages after, and starts a
// new one after a failure. A page is handed over as a PGM file in a private temporary folder that
// the reader removes when it ends. One reader per thread (see recognition.h).

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "recognition/recogniser_process.h"
#include "recognition/recognition.h"

namespace recognition {

class PpocrReader {
public:
    explicit PpocrReader(const ReaderOptions& options);
    ~PpocrReader();
    PpocrReader(const PpocrReader&) = delete;
    PpocrReader& operator=(const PpocrReader&) = delete;

    // Hands a page over; the probe and the read that follow are of this page.
    std::optional<ReadFailure> begin_page(const GrayImage& page);
    // The starts of a few lines of the page, to tell its script.
    std::variant<std::string, ReadFailure> probe();
    // All lines of the page, in reading order.
    ReadResult read(const GrayImage& page);

private:
    std::optional<ReadFailure> ensure_started();
    std::variant<std::string, ReadFailure> ask(const std::string& request);

    ReaderOptions options_;
    std::filesystem::path folder_; // private temporary folder; empty until the first page
    std::filesystem::path page_file_;
    unsigned long long pages_ = 0;
    double page_scale_ = 1;  // of the current page, for finding its lines
    double probe_scale_ = 1; // and for a probe
    std::optional<RecogniserProcess> process_;
    std::optional<ReadFailure> missing_; // the recogniser cannot run here: said once, kept
};

} // namespace recognition
