#include "foundation/log.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <ios>
#include <locale>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/locale/generator.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/channel_logger.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>

#include "foundation/folders.h"
#include "foundation/token_mask.h"
#include "platform/encoding.h"
#include "platform/program_folder.h"
#include "platform/runtime_dir.h"

namespace {

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;

constexpr std::size_t kBufferSize = 2048;
constexpr std::uintmax_t kRotationSize = 1024 * 1024;

BOOST_LOG_ATTRIBUTE_KEYWORD(channel_attr, "Channel", std::string)

// Records made before init_logging are dropped: without sinks Boost.Log would print them on the
// console.
std::atomic<bool> logging_ready{false};

// The program's narrow text is GBK throughout. Numbers keep the classic formatting so that
// archives, reports and messages never pick up digit grouping or another decimal point.
void set_gbk_locale() {
    try {
        boost::locale::generator generator;
        const std::locale gbk = generator("zh_CN.GBK");
        std::locale::global(std::locale(gbk, std::locale::classic(), std::locale::numeric));
    } catch (...) {
        // Without a GBK locale narrow text is still passed through byte for byte.
    }
}

// A channel and its folder under the log root. The folders are made on the first record of their
// channel, 0700 (so no other user can open a file in them, even in the moment before its mode is
// set), and only then does Boost.Log create the day's file in them.
struct log_channel {
    const char* name;
    const char* sub_folder; // "" for the root itself
    std::atomic<bool> folders_ready{false};
};

std::array<log_channel, 3> channels{{{"trace", ""}, {"error", "ErrorLog/"}, {"debug", "Debug/"}}};

log_channel* channel_named(const char* name) {
    for (auto& channel : channels) {
        if (std::string_view(channel.name) == name) {
            return &channel;
        }
    }
    return nullptr;
}

bool private_folder(const std::string& gbk_folder) {
    return platform::make_private_folder(platform::native_path(gbk_folder)) ==
           platform::private_folder_status::ok;
}

// False while the channel's folders cannot be made private (a file or a link where one belongs,
// a read-only program folder): the record is then dropped, and the next one tries again.
bool prepare_folders(log_channel& channel) {
    if (channel.folders_ready) {
        return true;
    }
    const std::string& root = utility::log_dir();
    const std::string sub = channel.sub_folder;
    // An installed program logs below the user's state folder, whose parents a fresh account may
    // not have yet (~/.local/state): they are made 0700, as the XDG base directory rules ask.
    if (foundation::runs_installed()) {
        platform::make_missing_folders(platform::native_path(root).parent_path().parent_path());
    }
    channel.folders_ready = private_folder(root) && (sub.empty() || private_folder(root + sub));
    return channel.folders_ready;
}

// Files of an older version, or made under a wide umask, are closed when they are opened.
void make_file_private(const sinks::text_file_backend& backend) {
    std::error_code ignored;
    std::filesystem::permissions(backend.get_current_file_name().native(),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
}

void add_file_sink(const log_channel& channel) {
    using backend_t = sinks::text_file_backend;
    const auto pattern =
        platform::native_path(utility::log_dir() + channel.sub_folder + "%Y-%m-%d.log");
    auto backend = boost::make_shared<backend_t>(
        keywords::file_name = pattern.string(),
        keywords::open_mode = std::ios_base::out | std::ios_base::app,
        keywords::time_based_rotation = sinks::file::rotation_at_time_point(0, 0, 0),
        keywords::rotation_size = kRotationSize);
    backend->auto_flush(true);
    // The handler belongs to the backend, so the plain pointer never outlives it.
    backend->set_open_handler(
        [owner = backend.get()](std::ostream&) { make_file_private(*owner); });

    auto sink = boost::make_shared<sinks::synchronous_sink<backend_t>>(backend);
    sink->set_filter(channel_attr == channel.name);
    sink->set_formatter(expr::stream << expr::format_date_time<boost::posix_time::ptime>(
                                            "TimeStamp", "[%Y-%m-%d %H:%M:%S]")
                                     << expr::smessage);
    // A record that cannot be written (no folder, disk full) is lost; the caller goes on.
    sink->set_exception_handler(logging::make_exception_suppressor());
    logging::core::get()->add_sink(sink);
}

void set_up() {
    try {
        set_gbk_locale();
        for (const auto& channel : channels) {
            add_file_sink(channel);
        }
        logging::add_common_attributes();
        logging_ready = true;
    } catch (...) {
        // Logging stays off; the program runs without it.
    }
}

// The length of the longest prefix of a cut GBK text that ends on a whole character, so that a
// message cut to the buffer never ends with half a Chinese character.
std::size_t gbk_whole_prefix(const char* text, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t width = (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        if (i + width > size) {
            break;
        }
        i += width;
    }
    return i;
}

void write_record(const char* channel_name, const char* format, va_list args) {
    log_channel* channel = channel_named(channel_name);
    if (!logging_ready || channel == nullptr) {
        return;
    }
    try {
        std::array<char, kBufferSize> buffer{};
        const int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        if (length < 0) {
            return;
        }
        std::size_t size = std::char_traits<char>::length(buffer.data());
        if (static_cast<std::size_t>(length) > size) {
            size = gbk_whole_prefix(buffer.data(), size);
        }
        // Server replies and headers may be logged whole: a token never reaches the file.
        const std::string message = foundation::mask_tokens(std::string_view(buffer.data(), size));
        if (!prepare_folders(*channel)) {
            return;
        }
        logging::sources::channel_logger<std::string> logger(keywords::channel = channel->name);
        if (auto record = logger.open_record()) {
            logging::record_ostream stream(record);
            stream.write(message.data(), static_cast<std::streamsize>(message.size()));
            stream.flush();
            logger.push_record(std::move(record));
        }
    } catch (...) {
        // Logging never fails its caller.
    }
}

} // namespace

void init_logging() {
    static std::once_flag once;
    std::call_once(once, set_up);
}

void log_debug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_record("debug", format, args);
    va_end(args);
}

void log_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_record("error", format, args);
    va_end(args);
}

void log_trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write_record("trace", format, args);
    va_end(args);
}
