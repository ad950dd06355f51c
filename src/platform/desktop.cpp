#include "platform/desktop.h"

#include <thread>

#include "platform/processes.h"

namespace platform {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char* kShowItems = "org.freedesktop.FileManager1.ShowItems";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

bool is_web_address(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

void show_items(const std::filesystem::path& item) {
    for (const std::string_view tool : {"dbus-send", "gdbus"}) {
        const int status = run_and_wait(show_items_command(tool, item));
        if (status == 0) {
            return;
        }
        if (status > 0) {
            break; // the tool ran, but no file manager answered: the other tool would not help
        }
    }
    open_with_desktop(item.parent_path());
}

} // namespace

std::string file_uri(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    const std::string text = absolute.lexically_normal().native();
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (unreserved(c)) {
            uri += byte;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

std::vector<std::string> open_command(const std::filesystem::path& target) {
    std::string argument = target.native();
    if (argument.starts_with('-')) {
        argument = "./" + argument;
    }
    return {"xdg-open", argument};
}

std::vector<std::string> show_items_command(std::string_view tool,
                                            const std::filesystem::path& item) {
    const std::string uri = file_uri(item);
    if (tool == "gdbus") {
        return {"gdbus",
                "call",
                "--session",
                "--timeout",
                "10",
                "--dest",
                kFileManager,
                "--object-path",
                kFileManagerPath,
                "--method",
                kShowItems,
                "['" + uri + "']",
                "''"};
    }
    return {"dbus-send",
            "--session",
            "--print-reply",
            "--reply-timeout=10000",
            std::string("--dest=") + kFileManager,
            "--type=method_call",
            kFileManagerPath,
            kShowItems,
            "array:string:" + uri,
            "string:"};
}

void open_with_desktop(const std::filesystem::path& target,
                       const std::filesystem::path& working_dir) {
    try {
        // A working folder that is gone must not keep the file from opening.
        std::error_code error;
        const bool use_dir =
            !working_dir.empty() && std::filesystem::is_directory(working_dir, error);
        spawn_detached(open_command(target), use_dir ? working_dir.native() : std::string());
    } catch (...) {
        // Nothing to report: the user sees that nothing opened.
    }
}

void open_url(std::string_view url) {
    if (!is_web_address(url)) {
        return;
    }
    try {
        spawn_detached({"xdg-open", std::string(url)});
    } catch (...) {
    }
}

void show_in_file_manager(const std::filesystem::path& item) {
    try {
        std::thread([item] {
            try {
                show_items(item);
            } catch (...) {
            }
        }).detach();
    } catch (...) {
    }
}

} // namespace platform
