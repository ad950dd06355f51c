/*
 * Turns laid-out pages into plain text, a Word document or an Excel workbook and writes it to the
 * target in one go. The office writers take a path, so they write into an anonymous in-memory file
 * whose bytes are then read back; the target is written only after the whole document is built, so
 * a failed build leaves it untouched.
 */
#include "ocrdoc/office_output.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

#include "common/whole_file.h"
#include "pdf2office/office_writers.h"

namespace ocrdoc {
namespace {

// A file that lives in memory only, with a path the writers can open (they take paths).
class MemoryFile {
public:
    // memfd_create gives an anonymous file in memory; a negative descriptor means it could not be
    // made, which ok reports.
    MemoryFile() : fd_(::memfd_create("ocrdoc-output", MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    // The /proc/self/fd link lets code that opens by path reach this same in-memory file.
    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }

    bool read_all(std::string& bytes) const {
        bytes.clear();
        char buffer[1 << 16];
        for (off_t at = 0;;) {
            // pread from an explicit offset ignores the file position the writers left;
            // interrupted reads are retried and a read of 0 bytes is the end.
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            bytes.append(buffer, static_cast<size_t>(n));
            at += n;
        }
    }

private:
    int fd_;
};

std::string table_text(const pdf2office::table& grid) {
    std::string out;
    for (int r = 0; r < grid.rows(); ++r) {
        for (int c = 0; c < grid.cols(); ++c) {
            if (c > 0)
                out += '\t';
            // Cells are matched by their starting row and column, so a position covered by a span
            // gets an empty field; every cell is scanned for every position.
            for (const auto& cell : grid.cells)
                if (cell.row == r && cell.col == c)
                    for (char ch : cell.text())
                        out += ch == '\n' ? ' ' : ch;
        }
        out += '\n';
    }
    return out;
}

bool build(const std::vector<pdf2office::page_layout>& pages, OutputKind kind, bool one_sheet,
           std::string& bytes, std::string& message) {
    // Plain text needs no file, so no memory file is made for it.
    if (kind == OutputKind::txt) {
        bytes = plain_text_of(pages);
        return true;
    }
    MemoryFile file;
    if (!file.ok()) {
        message = "no memory for the document";
        return false;
    }
    const bool made = kind == OutputKind::docx
                          ? pdf2office::write_docx(pages, false, file.path(), message)
                          : pdf2office::write_xlsx(pages, one_sheet, file.path(), message);
    // When the writer fails, message already holds its own text.
    if (made && !file.read_all(bytes)) {
        message = "the document made in memory cannot be read back";
        return false;
    }
    return made;
}

} // namespace

std::optional<OutputKind> parse_output_kind(std::string_view text) {
    if (text == "docx")
        return OutputKind::docx;
    if (text == "xlsx")
        return OutputKind::xlsx;
    if (text == "txt")
        return OutputKind::txt;
    return std::nullopt;
}

std::string plain_text_of(const std::vector<pdf2office::page_layout>& pages) {
    std::string out;
    for (const auto& page : pages) {
        for (const auto& b : page.blocks) {
            if (b.type == pdf2office::block::kind::paragraph)
                out += b.text.text() + "\n";
            else if (b.type == pdf2office::block::kind::table)
                out += table_text(b.grid);
        }
        // A form feed ends every page, the last included.
        out += '\f';
    }
    return out;
}

WriteResult write_output(const std::vector<pdf2office::page_layout>& pages, OutputKind kind,
                         bool one_sheet, const std::filesystem::path& target) {
    std::string bytes, message;
    if (!build(pages, kind, one_sheet, bytes, message))
        return {WriteOutcome::cannot_build, message};
    // The error text comes from errno as the failed write left it.
    if (!engine::write_whole_file(target, bytes))
        return {WriteOutcome::cannot_write, engine::write_failure_text(errno)};
    return {};
}

} // namespace ocrdoc
