// Layout quality of ocrdoc.exe on scanned pages made on the spot (tests/engines/ocrdoc/
// scan_samples.h): table cells in their place in the XLSX, and the reading order of two columns
// in the DOCX, across slants and noise; seconds per run, process start included.
//
//   ocrdoc_layout_bench <ocrdoc.exe> [work folder, kept]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "engine_runner.h"
#include "scan_samples.h"

namespace {

namespace fs = std::filesystem;
using namespace ocrdoc_test;

// One scanned variant of a test page: slant in degrees and noise in grey levels, as the printed
// table's headers label them.
struct Scan {
    double degrees;
    int noise;
};

// RUSAGE_CHILDREN sums user and system time of child processes that have ended and been waited
// for.
double children_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall-clock seconds of one run; `cpu` gets the processor seconds it took (all its threads), which
// other work on the machine does not inflate.
double seconds_of(const std::string& ocrdoc, const std::vector<std::string>& arguments, int& code,
                  double& cpu) {
    // Taking the total before and after the run leaves that run's own processor time, which
    // includes every thread of the process.
    const double cpu_before = children_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    code = engines_test::run_engine(ocrdoc, arguments);
    cpu = children_cpu_seconds() - cpu_before;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Share of the expected paragraphs found in order: the longest run of them, by their first
// twelve letters, that the output holds in the same order.
double in_order(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
    // A longest-common-subsequence table: best[i][j] is the longest ordered match between the
    // first i expected paragraphs and the first j output paragraphs. For expected A B C and output
    // B A C it reaches 2, giving a share of 0.667.
    std::vector<std::vector<size_t>> best(expected.size() + 1,
                                          std::vector<size_t>(got.size() + 1, 0));
    for (size_t i = 1; i <= expected.size(); ++i)
        for (size_t j = 1; j <= got.size(); ++j)
            best[i][j] =
                squeezed(expected[i - 1]).substr(0, 12) == squeezed(got[j - 1]).substr(0, 12)
                    ? best[i - 1][j - 1] + 1
                    : std::max(best[i - 1][j], best[i][j - 1]);
    // When the run failed and `got` is empty, the result is 0.
    return static_cast<double>(best[expected.size()][got.size()]) /
           static_cast<double>(expected.size());
}

void tables(const std::string& ocrdoc, const fs::path& dir, const std::vector<Scan>& scans,
            bool chinese) {
    const auto grid = chinese ? sample_chinese_table() : sample_table();
    // The stem names both the source PDF and every per-scan output, so the plain and the Chinese
    // tables never overwrite each other.
    const std::string stem = chinese ? "chinese_" : "table_";
    write_table_pdf(dir / (stem + "pdf"), grid);
    for (const auto& s : scans) {
        // std::to_string prints a double with six decimals, so 0.7 and 30 give
        // "table_0.700000_30"; pages() opens files by exactly these names.
        const auto name = stem + std::to_string(s.degrees) + "_" + std::to_string(s.noise);
        scan_pdf_page(dir / (stem + "pdf"), dir / (name + ".png"), s.degrees, s.noise);
        int code = 0;
        double cpu = 0;
        const double t = seconds_of(
            ocrdoc,
            {"xlsx", (dir / (name + ".xlsx")).string(), "1", (dir / (name + ".png")).string()},
            code, cpu);
        // A run that exits with a nonzero code scores 0 and is marked "(failed)" in the row.
        const double share =
            code == 0 ? cells_in_place(grid, sheet_cells(dir / (name + ".xlsx"))) : 0;
        std::printf("| %s | %.1f | %d | %.3f%s | %.2f | %.2f |\n",
                    chinese ? "ruled table, Chinese" : "ruled table", s.degrees, s.noise, share,
                    code == 0 ? "" : " (failed)", t, cpu);
    }
}

void columns(const std::string& ocrdoc, const fs::path& dir, const std::vector<Scan>& scans) {
    const auto text = sample_columns();
    write_columns_pdf(dir / "columns.pdf", text);
    // The expected reading order is the title, then the whole left column, then the right column.
    std::vector<std::string> expected{text.title};
    expected.insert(expected.end(), text.left.begin(), text.left.end());
    expected.insert(expected.end(), text.right.begin(), text.right.end());
    std::printf("\n| page | slant (degrees) | noise (grey levels) | paragraphs in order | "
                "paragraphs (out/source) | s | CPU s |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& s : scans) {
        const auto name = "columns_" + std::to_string(s.degrees) + "_" + std::to_string(s.noise);
        scan_pdf_page(dir / "columns.pdf", dir / (name + ".png"), s.degrees, s.noise);
        int code = 0;
        double cpu = 0;
        const double t = seconds_of(
            ocrdoc,
            {"docx", (dir / (name + ".docx")).string(), "0", (dir / (name + ".png")).string()},
            code, cpu);
        const auto got =
            code == 0 ? word_paragraphs(dir / (name + ".docx")) : std::vector<std::string>{};
        std::printf("| two columns | %.1f | %d | %.3f | %zu/%zu | %.2f | %.2f |\n", s.degrees,
                    s.noise, in_order(expected, got), got.size(), expected.size(), t, cpu);
    }
}

// Reuses the PNGs that tables() and columns() wrote for the scans {0.7, 30} and {-0.4, 20}, so it
// must run after both; four pairs give the 8 pages.
void pages(const std::string& ocrdoc, const fs::path& dir) {
    std::vector<std::string> arguments{"docx", (dir / "eight.docx").string(), "0"};
    for (int i = 0; i < 4; ++i) {
        arguments.push_back((dir / "table_0.700000_30.png").string());
        arguments.push_back((dir / "columns_-0.400000_20.png").string());
    }
    int code = 0;
    double cpu = 0;
    const double t = seconds_of(ocrdoc, arguments, code, cpu);
    std::printf("\n8 pages (tables and columns alternating) to DOCX: %.2f s (%.2f s a page), "
                "%.2f CPU s%s\n",
                t, t / 8, cpu, code == 0 ? "" : " (failed)");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ocrdoc_layout_bench <ocrdoc.exe> [work folder]\n");
        return 2;
    }
    const fs::path dir =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "ocrdoc_layout_bench";
    fs::create_directories(dir);
    // Every scan in this list is used for both tables; {0.7, 30} must stay, because pages() needs
    // its image.
    const std::vector<Scan> scans{{0, 0}, {0.7, 30}, {-1.5, 30}, {2.5, 50}};
    std::printf("| page | slant (degrees) | noise (grey levels) | cells in place | s | CPU s |\n");
    std::printf("|---|---|---|---|---|---|\n");
    tables(argv[1], dir, scans, false);
    tables(argv[1], dir, scans, true);
    // The columns use their own scans; {-0.4, 20} must stay, because pages() needs its image.
    columns(argv[1], dir, {{0, 0}, {-0.4, 20}, {1.2, 40}});
    pages(argv[1], dir);
    // A work folder named on the command line is kept; the default one under the temporary
    // directory is removed.
    if (argc <= 2)
        fs::remove_all(dir);
    return 0;
}
