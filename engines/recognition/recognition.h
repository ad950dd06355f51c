#pragma once
// Text recognition of page images on this machine: the lines of a page with their boxes, in
// reading order, from Tesseract or from the PP-OCRv4 models (run by a recogniser process).
//
// Threads: one PageReader per thread; a reader is never shared. Pages run in parallel on several
// readers. A reader that uses PP-OCRv4 owns one recogniser process, started on the first page that
// needs it and fed page after page; the process ends with the reader, and is killed by the system
// when the thread that started it ends (so start and use a reader on one thread). A recogniser that
// dies or stops answering fails the page it was given (with Engine::ppocr; automatic choice has
// Tesseract read that page instead); the next page starts a new one.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace recognition {

enum class Engine {
    automatic, // chosen per page: PP-OCRv4 for Chinese and mixed pages, Tesseract for the rest
    tesseract, // Tesseract 5, Simplified Chinese and English models
    ppocr,     // PP-OCRv4 detection and recognition models on ONNX Runtime
};

struct TextLine {
    std::string text; // UTF-8
    // The line's box in pixels of the page image given to the reader; right and bottom exclusive.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    float confidence = 0; // 0..1
};

struct PageText {
    int width = 0; // of the page image, in pixels
    int height = 0;
    std::vector<TextLine> lines;       // in reading order
    Engine engine = Engine::tesseract; // the engine that read the page (never automatic)
};

// An 8-bit grey page image in rows of `stride` bytes, for pages that exist only in memory
// (rendered PDF pages).
struct GrayImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    int dpi = 300;
    std::unique_ptr<unsigned char[]> pixels;
};

enum class FailureKind {
    unreadable,     // the image cannot be read
    engine_missing, // the engine's models, Node.js or the recogniser's packages are not installed
    engine_failed,  // the engine failed on this page (a dead or silent recogniser included)
};

struct ReadFailure {
    FailureKind kind = FailureKind::engine_failed;
    std::string message; // ASCII or UTF-8, for logs and standard error
};

// A page's text or the reason there is none.
class ReadResult {
public:
    ReadResult(PageText page) : state_(std::move(page)) {}
    ReadResult(ReadFailure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Throws std::logic_error on a failure.
    const PageText& value() const;
    PageText& value();
    // The failure; on success a failure of kind engine_failed with an empty message.
    const ReadFailure& failure() const;
    const std::string& error() const { return failure().message; }

private:
    std::variant<PageText, ReadFailure> state_;
};

struct ReaderOptions {
    Engine engine = Engine::automatic;
    // The recogniser's ONNX Runtime threads for one page. 1 suits pages read in parallel, one
    // reader per core. (Tesseract's threads are the process's OMP_THREAD_LIMIT, which OpenMP reads
    // when the library loads.)
    int threads = 1;
    // Longest a recogniser may take for one page before it is killed and the page fails.
    std::chrono::seconds page_timeout{120};
    // Where the recogniser program and its packages are looked for first; empty: the folder of the
    // running program. The order of the look-up is in recogniser_lookup.h.
    std::filesystem::path program_folder;
};

class PageReader {
public:
    explicit PageReader(ReaderOptions options = {});
    ~PageReader(); // ends the recogniser, if one runs
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    // Reads an image file (PNG, JPEG, TIFF, BMP, PNM; a native path).
    ReadResult read(const std::filesystem::path& image);
    // Reads a page held in memory.
    ReadResult read(const GrayImage& image);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether `engine` can run here (automatic: whether at least Tesseract can); the failure says
// what is missing. Cheap enough to call once per program start; starts no process.
std::optional<ReadFailure> missing_engine(Engine engine, const ReaderOptions& options = {});

// "automatic", "tesseract", "ppocr"; and back (empty for any other text).
const char* engine_name(Engine engine);
std::optional<Engine> parse_engine(std::string_view name);

} // namespace recognition
