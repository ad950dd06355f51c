/*
 * Opens PDFs with qpdf and runs split, merge, compression, decryption and encryption on them.
 * open_pdf turns every way a document can fail to open (missing file, no pages, password needed or
 * wrong, damage) into a job_result, so each operation starts by bailing out on in.why. The writing
 * then runs inside guarded, which maps exceptions to result codes; each file goes into an
 * output_set, is reopened by check_written, and only then is the set committed by written. Pages
 * copied into new documents by split and merge still belong to their source QPDF objects, so those
 * must stay alive until every file is written.
 */
#include "convertservice/pdf_tools.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>

#include "common/whole_file.h"
#include "convertservice/mupdf_document.h"
#include "convertservice/output_set.h"
#include "convertservice/pdf_file_output.h"
#include "convertservice/pdf_tools_flate.h"
#include "convertservice/pdf_tools_fonts.h"
#include "convertservice/pdf_tools_images.h"
#include "convertservice/pdf_tools_streams.h"

namespace convertservice {
namespace {

namespace fs = std::filesystem;

// A document opened by qpdf, or the reason it could not be.
struct opened {
    // Set only on success; when null, `why` holds the failure.
    std::unique_ptr<QPDF> pdf;
    job_result why;
};

// The existence check comes first so that a missing path gets its own message instead of qpdf's
// exception text. A password error means "password needed" when none was given and "wrong
// password" otherwise; any other qpdf or standard exception is reported as damage, with the
// library's text appended.
opened open_pdf(const fs::path& path, const std::string& password) {
    opened o;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        o.why = job_result::failure(input_unreadable, "the input file does not exist");
        return o;
    }
    auto pdf = std::make_unique<QPDF>();
    // Keeps qpdf's warnings about repaired damage out of the output; the repairs themselves still
    // happen.
    pdf->setSuppressWarnings(true);
    try {
        pdf->processFile(path.c_str(), password.c_str());
        // A file that parses but has no pages is refused here, so callers can take the first page
        // or a page count without a further check.
        if (QPDFPageDocumentHelper(*pdf).getAllPages().empty()) {
            o.why = job_result::failure(input_unreadable, "the document has no pages");
            return o;
        }
        o.pdf = std::move(pdf);
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            o.why = password.empty()
                        ? job_result::failure(password_needed,
                                              "the document is protected by a password")
                        : job_result::failure(wrong_password, "the password is wrong");
        else
            o.why = job_result::failure(input_unreadable,
                                        std::string("the document is damaged: ") + e.what());
    } catch (const std::exception& e) {
        o.why = job_result::failure(input_unreadable,
                                    std::string("the document is damaged: ") + e.what());
    }
    return o;
}

// Returns a fresh list on each call, so compress_pdf can call it again after removing pages to see
// what is left.
std::vector<QPDFPageObjectHelper> pages_of(QPDF& pdf) {
    return QPDFPageDocumentHelper(pdf).getAllPages();
}

// A written PDF that does not pass the check: its input was damaged beyond what reading repairs.
struct damaged_output : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws damaged_output when `file` does not pass the check.
void check_written(const fs::path& file, const std::string& password = "") {
    // An empty string from the check means the file passed.
    if (auto failure = pdf_check_failure(file, password); !failure.empty())
        throw damaged_output(failure);
}

// Writes `pages` (all from documents kept alive by the caller) into a new PDF at `file`.
void write_pages(const std::vector<QPDFPageObjectHelper>& pages, const fs::path& file) {
    // emptyPDF gives a document with no pages; addPage copies each page in from its own QPDF, in
    // the given order, so those documents must outlive the write.
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper helper(out);
    for (const auto& page : pages)
        helper.addPage(page, false);
    QPDFWriter writer(out);
    writer.setStaticID(false);
    // Packs objects into object streams, which makes the file smaller.
    writer.setObjectStreamMode(qpdf_o_generate);
    write_pdf_file(writer, file);
    // Runs after the file is complete, so a damaged result becomes damaged_output before the set
    // is committed.
    check_written(file);
}

// errno is read right after commit fails, before any other call can change it.
job_result written(output_set& outputs) {
    if (!outputs.commit())
        return job_result::failure(output_not_writable, engine::write_failure_text(errno));
    return job_result::success();
}

// Any failure to write is reported as the output's; a failure to read has been caught before.
template <typename Work>
job_result guarded(Work work) {
    // The catch order matters: damaged_output and qpdf's QPDFExc are both std::runtime_error, so
    // each must be caught before the general runtime_error clause, which would otherwise report
    // them as unwritable output.
    try {
        return work();
    } catch (const damaged_output& e) {
        return job_result::failure(
            input_unreadable, std::string("the document is damaged beyond repair: ") + e.what());
    } catch (const QPDFExc& e) {
        return job_result::failure(engine_failure, e.what());
    } catch (const std::runtime_error& e) {
        return job_result::failure(output_not_writable, e.what());
    } catch (const std::exception& e) {
        return job_result::failure(engine_failure, e.what());
    }
}

// Writes the whole document to `output` with the writer settings `setup` makes.
// `password` opens the written file for its check.
template <typename Setup>
job_result rewrite_pdf(QPDF& pdf, const fs::path& output, const std::string& password,
                       Setup setup) {
    // `password` is only used to reopen the written file for its check: decrypt passes "" for its
    // plain output, and encrypt passes the new password.
    return guarded([&] {
        output_set outputs;
        const auto file = outputs.add(output);
        QPDFWriter writer(pdf);
        // The caller's settings are applied before the write, and the write before the check.
        setup(writer);
        write_pdf_file(writer, file);
        check_written(file, password);
        return written(outputs);
    });
}

// Turns a split request into lists of 1-based page numbers, one list per output file. In mode 1
// the cuts are sorted and deduplicated; any cut below the current first page or at or past the
// last page is ignored. For example, positions {5, 3, 5, 9} with 8 pages give cuts {3, 5, 9} and
// parts {1,2,3}, {4,5}, {6,7,8}. Mode 0 groups the kept pages, not the page numbers: 7 pages,
// per_file 3 and page 2 excluded give {1,3,4}, {5,6,7}.
std::vector<std::vector<int>> split_parts(const split_request& r, int count) {
    std::vector<std::vector<int>> parts;
    const auto add_range = [&](int first, int last) { // 1-based, inclusive
        std::vector<int> part;
        // Clamps the range to the document, then drops excluded pages; a range whose pages are all
        // excluded adds no part.
        for (int p = first; p <= std::min(last, count); ++p)
            if (!is_excluded(r.excluded, p))
                part.push_back(p);
        if (!part.empty())
            parts.push_back(part);
    };
    if (r.mode == 1) {
        std::set<int> cuts(r.positions.begin(), r.positions.end());
        int first = 1;
        for (const int cut : cuts) {
            if (cut >= first && cut < count) {
                add_range(first, cut);
                first = cut + 1;
            }
        }
        add_range(first, count);
    } else if (r.mode == 2) {
        add_range(1, count);
    } else {
        // A per_file of 0 or below is taken as 1. Any mode other than 1 or 2 lands in this branch.
        const int per = std::max(1, r.per_file);
        std::vector<int> kept;
        for (int p = 1; p <= count; ++p)
            if (!is_excluded(r.excluded, p))
                kept.push_back(p);
        for (std::size_t i = 0; i < kept.size(); i += static_cast<std::size_t>(per))
            parts.emplace_back(kept.begin() + static_cast<long>(i),
                               kept.begin() + static_cast<long>(std::min(kept.size(), i + per)));
    }
    return parts;
}

// Returns 0 when the size cannot be read.
std::uintmax_t size_of(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : size;
}

} // namespace

// Every part is written into one output_set and committed together. A file's name takes the first
// and last page it holds, so excluded pages between them do not show in the name.
job_result split_pdf(const split_request& r) {
    auto in = open_pdf(r.input, "");
    if (!in.pdf)
        return in.why;
    const auto pages = pages_of(*in.pdf);
    const auto parts = split_parts(r, static_cast<int>(pages.size()));
    if (parts.empty())
        return job_result::failure(nothing_selected, "every page is excluded");
    return guarded([&] {
        output_set outputs;
        const auto stem = r.input.stem().string();
        for (const auto& part : parts) {
            // For example, input "report.pdf" and part {4,5} give "report_4-5.pdf", placed in the
            // folder of r.output.
            const std::string name = stem + "_" + std::to_string(part.front()) + "-" +
                                     std::to_string(part.back()) + ".pdf";
            std::vector<QPDFPageObjectHelper> selected;
            for (const int p : part)
                selected.push_back(pages[static_cast<std::size_t>(p - 1)]);
            write_pages(selected, outputs.add(r.output.parent_path() / name));
        }
        return written(outputs);
    });
}

// Pages are appended in input order, each file's pages in their own order. An error names the file
// it came from; an `excluded` list shorter than `inputs` leaves the remaining inputs whole.
job_result merge_pdfs(const std::vector<fs::path>& inputs,
                      const std::vector<std::vector<int>>& excluded, const fs::path& output) {
    if (inputs.empty())
        return job_result::failure(bad_request, "no input to merge");
    std::vector<std::unique_ptr<QPDF>> documents; // the pages' owners, alive until written
    std::vector<QPDFPageObjectHelper> selected;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto in = open_pdf(inputs[i], "");
        if (!in.pdf)
            return job_result::failure(in.why.value,
                                       inputs[i].filename().string() + ": " + in.why.message);
        const auto pages = pages_of(*in.pdf);
        const std::vector<int> none;
        const auto& skip = i < excluded.size() ? excluded[i] : none;
        for (std::size_t p = 0; p < pages.size(); ++p)
            if (!is_excluded(skip, static_cast<int>(p + 1)))
                selected.push_back(pages[p]);
        // Keeps the document alive, because `selected` holds pages that still belong to it.
        documents.push_back(std::move(in.pdf));
    }
    if (selected.empty())
        return job_result::failure(nothing_selected, "every page is excluded");
    return guarded([&] {
        output_set outputs;
        write_pages(selected, outputs.add(output));
        return written(outputs);
    });
}

// Excluded pages are removed from the opened document itself, which is then shrunk step by step
// and written once.
job_result compress_pdf(const fs::path& input, const std::vector<int>& excluded, bool advanced,
                        int quality, const fs::path& output) {
    auto in = open_pdf(input, "");
    if (!in.pdf)
        return in.why;
    return guarded([&] {
        // `pages` is taken before any removal, so p + 1 stays the page's number in the input
        // whatever has already been removed.
        auto pages = pages_of(*in.pdf);
        QPDFPageDocumentHelper helper(*in.pdf);
        for (std::size_t p = pages.size(); p-- > 0;)
            if (is_excluded(excluded, static_cast<int>(p + 1)))
                helper.removePage(pages[p]);
        // Asked again because `pages` still lists the removed pages.
        if (pages_of(*in.pdf).empty())
            return job_result::failure(nothing_selected, "every page is excluded");
        // Holds Flate at level 9 for everything deflated until this lambda returns, then restores
        // the previous level.
        const flate_level best_level(9);
        drop_unshown_data(*in.pdf);
        merge_duplicate_streams(*in.pdf);
        subset_fonts(*in.pdf);
        image_shrink_settings images;
        images.automatic_quality = !advanced; // the advanced mode's quality is the user's
        images.quality = quality;
        shrink_images(*in.pdf, images);
        recompress_flate_streams(*in.pdf);
        output_set outputs;
        const auto file = outputs.add(output);
        QPDFWriter writer(*in.pdf);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        writer.setStreamDataMode(qpdf_s_compress);
        write_pdf_file(writer, file);
        // Only done when no page is excluded; otherwise the input holds pages the output must not
        // contain.
        if (excluded.empty() && size_of(file) >= size_of(input)) {
            // Nothing gained: the original is the smaller file.
            fs::copy_file(input, file, fs::copy_options::overwrite_existing);
        }
        check_written(file);
        return written(outputs);
    });
}

// The supplied password opens the input. The copy is written without encryption, so its check
// opens it with no password.
job_result decrypt_pdf(const fs::path& input, const std::string& password, const fs::path& output) {
    auto in = open_pdf(input, password);
    if (!in.pdf)
        return in.why;
    return rewrite_pdf(*in.pdf, output, "",
                       [](QPDFWriter& writer) { writer.setPreserveEncryption(false); });
}

// An empty password is refused before any file is read. The input is opened without a password, so
// an input that is already encrypted fails with password_needed.
job_result encrypt_pdf(const fs::path& input, const std::string& password, const fs::path& output) {
    if (password.empty())
        return job_result::failure(bad_request, "no password was given");
    auto in = open_pdf(input, "");
    if (!in.pdf)
        return in.why;
    return rewrite_pdf(*in.pdf, output, password, [&](QPDFWriter& writer) {
        // AES-256 (R6) with the password as both user and owner password; every permission is
        // granted, printing at full quality, and metadata is encrypted as well.
        writer.setR6EncryptionParameters(password.c_str(), password.c_str(), true, true, true, true,
                                         true, true, qpdf_r3p_full, true);
    });
}

} // namespace convertservice
