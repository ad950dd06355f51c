#pragma once
// Facts about the machine, read from the kernel's files and the processor.
//
// The file readers take the root folder under which /proc, /sys, /dev and /etc are found ("/" on a
// real system; tests pass a fake tree). Texts are returned as the system writes them (UTF-8, ASCII
// in practice), with surrounding white space removed. Nothing here throws; a source that is missing
// or unreadable gives the documented fallback. All functions are thread-safe.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// MemAvailable of /proc/meminfo in MiB, rounded down; 0 when it cannot be read.
int available_memory_mb(const std::filesystem::path& root = "/");

// The number of CPUs in a kernel CPU list such as "0-3,6,8-9"; 0 for a malformed list.
int count_cpu_list(std::string_view list);

// Online logical processors, from /sys/devices/system/cpu/online; falls back to sysconf, then 1.
int logical_processors(const std::filesystem::path& root = "/");

// Distinct (physical_package_id, core_id) pairs of /sys/devices/system/cpu/cpu*/topology; 1 when
// none can be read.
int physical_cores(const std::filesystem::path& root = "/");

// The leading number of a kernel release such as "6.1.0-18-amd64"; 0 when there is none.
int release_major_version(std::string_view release);

// The running kernel's major version (uname).
int os_major_version();

// EAX, EBX, ECX, EDX of one CPUID leaf.
struct cpuid_registers {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// One CPUID leaf (sub-leaf 0). All zero when the processor's highest basic or extended leaf is
// below `leaf`, or on a processor without the instruction.
cpuid_registers cpuid(std::uint32_t leaf);

// The first MAC address of a network adapter backed by a device: /sys/class/net/*/address in name
// order, skipping "lo", interfaces without a "device" link (bridges, tunnels, veth) and all-zero
// addresses. Lower case with colons, as the kernel writes it; empty when there is none.
std::string first_mac_address(const std::filesystem::path& root = "/");

// Whether a /dev/disk/by-id entry name names a whole fixed disk by its model and serial: partitions
// ("-partN"), the duplicate names of one disk ("wwn-", "nvme-eui.", "nvme-nvme."), device-mapper,
// LVM and RAID names, and USB media are not.
bool is_fixed_disk_name(std::string_view name);

// The first entry of /dev/disk/by-id, in name order, that is_fixed_disk_name accepts and whose
// block device is not removable (/sys/block/<dev>/removable) nor an optical drive. The folder is
// readable by every user. Empty when there is none.
std::string first_fixed_disk_id(const std::filesystem::path& root = "/");

// /sys/class/dmi/id/<name> ("board_serial", "board_name", "product_serial", ...); empty when
// missing or unreadable (several are readable by root only).
std::string dmi_value(std::string_view name, const std::filesystem::path& root = "/");

// /etc/machine-id, or /var/lib/dbus/machine-id when that is missing: the installation's identity,
// readable by every user. Empty when neither can be read.
std::string machine_id_file(const std::filesystem::path& root = "/");

} // namespace platform
