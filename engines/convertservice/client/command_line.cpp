#include "convertservice/client/command_line.h"

#include <set>
#include <sstream>
#include <system_error>

#include "common/engine_args.h"
#include "foundation/output_names.h"
#include "platform/encoding.h"

namespace convertservice {

const char* const kUsage =
    "usage: kalpora-convert <command> [options] <file>...\n"
    "commands:\n"
    "  count | scanned                 page count or scan check of PDFs\n"
    "  doc | docx | pptx [--easy-edit]   PDF to Word or PowerPoint (default: keep the layout)\n"
    "  xls | xlsx [--one-sheet]        PDF to Excel (default: a worksheet per page)\n"
    "  docx | xlsx | txt --ocr scan.pdf|page.jpg|page.png   recognise the text on this machine\n"
    "  txt | html | jpg | png | bmp | tiff   PDF to that format (--one-image, --dpi)\n"
    "  merge -o out.pdf a.pdf b.pdf    merge in the order given\n"
    "  split (--every N | --at N,N | --range) -o folder/ in.pdf\n"
    "  compress [--advanced] [--quality N]   encrypt|decrypt --password P\n"
    "  extract -o folder/ in.pdf       images of the pages\n"
    "  pages-to-jpeg -o folder/ in.pdf | image-to-jpeg in.png\n"
    "  images-to-pdf -o out.pdf a.jpg b.png [--uniform height|width] [--compress]\n"
    "  office in.docx [--one-page] | office-count in.docx\n"
    "options: -o <output>, --exclude 1,2, --timeout <s>, --workers <n>\n";

namespace {

const std::set<std::string> kCommands{
    "count",   "scanned",       "doc",           "docx",          "xls",     "xlsx",
    "pptx",    "txt",           "html",          "jpg",           "png",     "bmp",
    "tiff",    "merge",         "split",         "compress",      "extract", "encrypt",
    "decrypt", "pages-to-jpeg", "image-to-jpeg", "images-to-pdf", "office",  "office-count"};

bool positive(const std::string& text, int& out) {
    const auto value = engine::parse_int(text);
    if (!value || *value <= 0)
        return false;
    out = *value;
    return true;
}

// Options with a value; false for a bad value.
bool take_value(convert_command& c, const std::string& key, const std::string& value) {
    if (key == "-o") {
        c.output = value;
    } else if (key == "--exclude" || key == "--at") {
        const auto list = parse_number_list(value);
        if (!list)
            return false;
        (key == "--exclude" ? c.excluded : c.at) = *list;
        if (key == "--at")
            c.split_mode = 1;
    } else if (key == "--dpi") {
        return positive(value, c.dpi);
    } else if (key == "--password") {
        c.password = value;
    } else if (key == "--every") {
        c.split_mode = 0;
        return positive(value, c.every);
    } else if (key == "--quality") {
        return positive(value, c.quality);
    } else if (key == "--uniform") {
        c.uniform = true;
        c.uniform_mode = value == "width" ? 1 : 0;
        return value == "width" || value == "height";
    } else if (key == "--timeout") {
        return positive(value, c.timeout_s);
    } else if (key == "--workers") {
        return positive(value, c.workers);
    }
    return true;
}

bool take_flag(convert_command& c, const std::string& key) {
    if (key == "--one-image")
        c.one_image = true;
    else if (key == "--easy-edit")
        c.easy_edit = true;
    else if (key == "--one-sheet")
        c.one_sheet = true;
    else if (key == "--ocr")
        c.ocr = true;
    else if (key == "--range")
        c.split_mode = 2;
    else if (key == "--advanced")
        c.advanced = true;
    else if (key == "--compress")
        c.compress = true;
    else if (key == "--one-page")
        c.one_page = true;
    else
        return false;
    return true;
}

const std::set<std::string> kValued{"-o",      "--exclude", "--at",      "--dpi",     "--password",
                                    "--every", "--quality", "--uniform", "--timeout", "--workers"};

} // namespace

std::optional<std::vector<int>> parse_number_list(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) {
        int n = 0;
        if (!positive(piece, n))
            return std::nullopt;
        out.push_back(n);
    }
    return out;
}

std::optional<convert_command> parse_command_line(const std::vector<std::string>& args,
                                                  std::string& error) {
    if (args.empty() || !kCommands.count(args[0])) {
        error = args.empty() ? "no command" : "unknown command " + args[0];
        return std::nullopt;
    }
    convert_command c;
    c.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (kValued.count(a)) {
            if (i + 1 >= args.size() || !take_value(c, a, args[i + 1])) {
                error = "bad value for " + a;
                return std::nullopt;
            }
            ++i;
        } else if (a.rfind("--", 0) == 0) {
            if (!take_flag(c, a)) {
                error = "unknown option " + a;
                return std::nullopt;
            }
        } else {
            c.files.emplace_back(a);
        }
    }
    if (c.files.empty()) {
        error = "no file given";
        return std::nullopt;
    }
    if (c.ocr && c.command != "docx" && c.command != "xlsx" && c.command != "txt") {
        error = "--ocr makes docx, xlsx or txt";
        return std::nullopt;
    }
    return c;
}

namespace {

namespace fs = std::filesystem;

std::string gbk_of(const fs::path& path) {
    return platform::gbk_path(fs::absolute(path));
}

bool is_dir(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

bool nothing_or_empty_dir(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) {
        return true;
    }
    return fs::is_directory(fs::symlink_status(path, error)) && fs::is_empty(path, error) && !error;
}

fs::path named(const utility::s_output_name& name, bool is_folder, std::string& error) {
    if (!name.ok()) {
        error = name.error;
        return {};
    }
    if (!is_folder) {
        return platform::native_path(name.output_path);
    }
    std::string folder = name.output_dir;
    folder.pop_back(); // the folder itself, as the service's requests name folders
    return platform::native_path(folder);
}

} // namespace

fs::path output_for(const convert_command& command, const fs::path& input,
                    const std::string& suffix, bool is_folder, std::string& error) {
    const bool several = command.files.size() > 1;
    const fs::path& given = command.output;
    if (!given.empty() && !several && !is_dir(given)) {
        if (!is_folder) {
            return named(utility::output_file(gbk_of(given)), false, error);
        }
        if (nothing_or_empty_dir(given)) {
            std::error_code ignored;
            fs::create_directories(given, ignored);
            if (is_dir(given)) {
                return given;
            }
        }
    }
    const fs::path base = given.empty() ? fs::absolute(input).parent_path() : given;
    if (!given.empty()) {
        std::error_code ignored;
        fs::create_directories(base, ignored);
    }
    const std::string name = platform::gbk_path(input.stem()) + suffix;
    if (is_folder) {
        return named(utility::output_folder(gbk_of(base), name, ""), true, error);
    }
    return named(utility::output_file(gbk_of(base / platform::native_path(name))), false, error);
}

fs::path combined_output_for(const convert_command& command, const std::string& suffix,
                             std::string& error) {
    if (!command.output.empty() && !is_dir(command.output)) {
        return named(utility::output_file(gbk_of(command.output)), false, error);
    }
    convert_command single = command;
    single.files.resize(1);
    return output_for(single, command.files.front(), suffix, false, error);
}

} // namespace convertservice
