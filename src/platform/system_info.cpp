#include "platform/system_info.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <fstream>
#include <set>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Kernel files are small; the cap keeps a misbehaving file from filling memory.
constexpr std::streamsize kMaxFileBytes = 64 * 1024;

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The file's text without surrounding white space; "" when it cannot be read.
std::string read_trimmed(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text(static_cast<std::size_t>(kMaxFileBytes), '\0');
    in.read(text.data(), kMaxFileBytes);
    if (in.bad()) {
        return {};
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return std::string(trim(text));
}

// Parses the whole text as a decimal number.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Entry names of a folder, sorted; empty when it cannot be listed.
std::vector<std::string> sorted_entries(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool starts_with_any(std::string_view name, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool is_partition_name(std::string_view name) {
    const auto at = name.rfind("-part");
    if (at == std::string_view::npos) {
        return false;
    }
    const auto number = name.substr(at + 5);
    return !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kernel name of the block device a /dev/disk/by-id link points to ("sda"); "" when unknown.
std::string link_device_name(const fs::path& link) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    return ec ? std::string() : target.filename().string();
}

bool is_removable_device(const std::string& device, const fs::path& root) {
    if (device.empty()) {
        return false;
    }
    return device.starts_with("sr") ||
           read_trimmed(root / "sys/block" / device / "removable") == "1";
}

// Runs a reader, turning any exception (allocation failure) into the fallback.
template <typename Read, typename Value>
Value guarded(Read read, Value fallback) {
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

} // namespace

int available_memory_mb(const fs::path& root) {
    return guarded(
        [&] {
            const std::string meminfo = read_trimmed(root / "proc/meminfo");
            constexpr std::string_view key = "MemAvailable:";
            const auto at = meminfo.find(key);
            if (at == std::string::npos) {
                return 0;
            }
            std::string_view line = std::string_view(meminfo).substr(at + key.size());
            line = trim(line.substr(0, line.find('\n')));
            long long kib = 0;
            const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), kib);
            if (error != std::errc() || kib < 0 || trim({end, line.data() + line.size()}) != "kB") {
                return 0;
            }
            return static_cast<int>(std::min<long long>(kib / 1024, INT_MAX));
        },
        0);
}

int count_cpu_list(std::string_view list) {
    list = trim(list);
    if (list.empty()) {
        return 0;
    }
    long long count = 0;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view range = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto dash = range.find('-');
        int first = 0;
        int last = 0;
        if (!parse_number(range.substr(0, dash), first) ||
            (dash != std::string_view::npos && !parse_number(range.substr(dash + 1), last))) {
            return 0;
        }
        if (dash == std::string_view::npos) {
            last = first;
        }
        if (first < 0 || last < first) {
            return 0;
        }
        count += static_cast<long long>(last) - first + 1;
        if (comma != std::string_view::npos && list.empty()) {
            return 0;
        }
    }
    return static_cast<int>(std::min<long long>(count, INT_MAX));
}

int logical_processors(const fs::path& root) {
    const int online = guarded(
        [&] { return count_cpu_list(read_trimmed(root / "sys/devices/system/cpu/online")); }, 0);
    if (online > 0) {
        return online;
    }
    const long configured = sysconf(_SC_NPROCESSORS_ONLN);
    return configured > 0 ? static_cast<int>(std::min<long>(configured, INT_MAX)) : 1;
}

int physical_cores(const fs::path& root) {
    return guarded(
        [&] {
            const fs::path cpus = root / "sys/devices/system/cpu";
            std::set<std::pair<long, long>> cores;
            for (const std::string& name : sorted_entries(cpus)) {
                long number = 0;
                if (!name.starts_with("cpu") || !parse_number(name.substr(3), number)) {
                    continue;
                }
                const fs::path topology = cpus / name / "topology";
                long package = 0;
                long core = 0;
                if (parse_number(read_trimmed(topology / "physical_package_id"), package) &&
                    parse_number(read_trimmed(topology / "core_id"), core)) {
                    cores.emplace(package, core);
                }
            }
            return cores.empty() ? 1 : static_cast<int>(cores.size());
        },
        1);
}

int release_major_version(std::string_view release) {
    int major = 0;
    const auto [end, error] =
        std::from_chars(release.data(), release.data() + release.size(), major);
    return error == std::errc() && major > 0 ? major : 0;
}

int os_major_version() {
    utsname name{};
    return uname(&name) == 0 ? release_major_version(name.release) : 0;
}

cpuid_registers cpuid(std::uint32_t leaf) {
    cpuid_registers r;
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid_count checks the leaf against the highest leaf of its range first.
    if (__get_cpuid_count(leaf, 0, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) {
        return {};
    }
#else
    (void)leaf;
#endif
    return r;
}

std::string first_mac_address(const fs::path& root) {
    return guarded(
        [&] {
            const fs::path net = root / "sys/class/net";
            for (const std::string& name : sorted_entries(net)) {
                std::error_code ec;
                if (name == "lo" || !fs::exists(fs::symlink_status(net / name / "device", ec))) {
                    continue;
                }
                std::string address = read_trimmed(net / name / "address");
                if (!address.empty() && address != "00:00:00:00:00:00") {
                    return address;
                }
            }
            return std::string();
        },
        std::string());
}

bool is_fixed_disk_name(std::string_view name) {
    return !name.empty() && !is_partition_name(name) &&
           !starts_with_any(name,
                            {"wwn-", "nvme-eui.", "nvme-nvme.", "dm-", "lvm-", "md-", "usb-"});
}

std::string first_fixed_disk_id(const fs::path& root) {
    return guarded(
        [&] {
            const fs::path by_id = root / "dev/disk/by-id";
            for (const std::string& name : sorted_entries(by_id)) {
                if (is_fixed_disk_name(name) &&
                    !is_removable_device(link_device_name(by_id / name), root)) {
                    return name;
                }
            }
            return std::string();
        },
        std::string());
}

std::string dmi_value(std::string_view name, const fs::path& root) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with(".")) {
        return {};
    }
    return guarded([&] { return read_trimmed(root / "sys/class/dmi/id" / name); }, std::string());
}

std::string machine_id_file(const fs::path& root) {
    return guarded(
        [&] {
            std::string id = read_trimmed(root / "etc/machine-id");
            return id.empty() ? read_trimmed(root / "var/lib/dbus/machine-id") : id;
        },
        std::string());
}

} // namespace platform
