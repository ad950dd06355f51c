#include "pdf_tools_documents.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace jobs_test {

namespace fs = std::filesystem;

void write_test_pdf(const fs::path& file, int pages, bool picture) {
    std::vector<std::string> objects; // object n is objects[n - 1]
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back(""); // the page tree, once the pages are known
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string image_ref;
    if (picture) {
        std::string pixels;
        for (int i = 0; i < 64; ++i)
            pixels += i % 2 ? std::string("\xC0\x20\x20", 3) : std::string("\x20\x40\xC0", 3);
        objects.push_back("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                          "/DeviceRGB /BitsPerComponent 8 /Length " +
                          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
        image_ref = std::to_string(objects.size()) + " 0 R";
    }
    std::string kids;
    for (int page = 1; page <= pages; ++page) {
        const bool with_picture = picture && page == 1;
        std::string content = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(page) + ") Tj ET";
        if (with_picture)
            content += "\nq 144 0 0 144 72 400 cm /Im1 Do Q";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
        const std::string resources =
            "/Resources << /Font << /F1 3 0 R >>" +
            (with_picture ? " /XObject << /Im1 " + image_ref + " >>" : std::string()) + " >>";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources +
                          " /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(file, std::ios::binary) << out;
}

int run_program(const std::vector<std::string>& argv, const fs::path& out) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    const std::string target = out.empty() ? std::string("/dev/null") : out.string();
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, target.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool protect_pdf(const fs::path& plain, const fs::path& locked, const std::string& password) {
    return run_program({"qpdf", "--encrypt", password, password, "256", "--", plain.string(),
                        locked.string()}) == 0;
}

int open_pdf_pages(const fs::path& pdf, const fs::path& scratch) {
    if (!fs::exists(pdf) || run_program({"qpdf", "--check", pdf.string()}) != 0 ||
        run_program({"qpdf", "--is-encrypted", pdf.string()}) != 2)
        return -1;
    const fs::path out = scratch / "npages.txt";
    if (run_program({"qpdf", "--show-npages", pdf.string()}, out) != 0)
        return -1;
    return std::atoi(test_support::read_file(out).c_str());
}

} // namespace jobs_test
