#include <filesystem>

#include <gtest/gtest.h>

#include "platform/system_info.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::temp_dir;

void link(const temp_dir& root, const std::string& link, const std::string& target) {
    const fs::path at = root.path() / link;
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

TEST(SystemInfo, AvailableMemoryIsMemAvailableInWholeMiB) {
    const struct {
        const char* meminfo;
        int expected;
    } cases[] = {
        {"MemTotal:       32000000 kB\nMemFree:  1 kB\nMemAvailable:   24379656 kB\n", 23808},
        {"MemAvailable:    1048575 kB\n", 1023},
        {"MemAvailable:    1048576 kB", 1024},
        {"MemTotal:       32000000 kB\n", 0}, // kernels before 3.14
        {"MemAvailable:   lots kB\n", 0},
        {"MemAvailable:   12 MB\n", 0},
    };
    for (const auto& c : cases) {
        temp_dir root;
        root.write("proc/meminfo", c.meminfo);
        EXPECT_EQ(platform::available_memory_mb(root.path()), c.expected) << c.meminfo;
    }
    temp_dir empty;
    EXPECT_EQ(platform::available_memory_mb(empty.path()), 0);
}

TEST(SystemInfo, CountsKernelCpuLists) {
    const struct {
        const char* list;
        int expected;
    } cases[] = {
        {"0", 1},   {"0-3", 4}, {"0-3,6,8-9", 7}, {"0-1\n", 2}, {"", 0},
        {"3-1", 0}, {"0,", 0},  {",0", 0},        {"a-b", 0},   {"0-", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::count_cpu_list(c.list), c.expected) << '"' << c.list << '"';
    }
}

TEST(SystemInfo, LogicalProcessorsComeFromTheOnlineList) {
    temp_dir root;
    root.write("sys/devices/system/cpu/online", "0-5,8-9\n");
    EXPECT_EQ(platform::logical_processors(root.path()), 8);

    temp_dir bare; // no list: the system's own count, never less than 1
    EXPECT_GE(platform::logical_processors(bare.path()), 1);
}

TEST(SystemInfo, PhysicalCoresCountDistinctPackageAndCorePairs) {
    temp_dir root;
    const auto cpu = [&](int n, const char* package, const char* core) {
        const std::string topology =
            "sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/";
        root.write(topology + "physical_package_id", package);
        root.write(topology + "core_id", core);
    };
    // Two packages of two cores with two threads each; the same core ids repeat per package.
    cpu(0, "0\n", "0\n");
    cpu(1, "0\n", "1\n");
    cpu(2, "1\n", "0\n");
    cpu(3, "1\n", "1\n");
    cpu(4, "0\n", "0\n");
    cpu(5, "0\n", "1\n");
    cpu(6, "1\n", "0\n");
    cpu(7, "1\n", "1\n");
    root.write("sys/devices/system/cpu/cpufreq/policy0/core_id", "9\n"); // not a cpu folder
    root.write("sys/devices/system/cpu/cpu8/online", "0\n");             // offline: no topology
    EXPECT_EQ(platform::physical_cores(root.path()), 4);

    temp_dir bare;
    EXPECT_EQ(platform::physical_cores(bare.path()), 1);
}

TEST(SystemInfo, ReleaseMajorVersion) {
    EXPECT_EQ(platform::release_major_version("6.1.0-18-amd64"), 6);
    EXPECT_EQ(platform::release_major_version("10.2"), 10);
    EXPECT_EQ(platform::release_major_version(""), 0);
    EXPECT_EQ(platform::release_major_version("linux"), 0);
}

TEST(SystemInfo, ThisMachineGivesUsableFacts) {
    EXPECT_GE(platform::logical_processors(), 1);
    EXPECT_GE(platform::physical_cores(), 1);
    EXPECT_LE(platform::physical_cores(), platform::logical_processors());
    EXPECT_GT(platform::available_memory_mb(), 0);
    EXPECT_GE(platform::os_major_version(), 3);
    const std::string disk = platform::first_fixed_disk_id();
    EXPECT_TRUE(disk.empty() || platform::is_fixed_disk_name(disk)) << disk;
    const std::string mac = platform::first_mac_address();
    EXPECT_TRUE(mac.empty() || mac.size() == 17) << mac;
}

#if defined(__x86_64__) || defined(__i386__)
TEST(SystemInfo, CpuidReadsLeavesTheProcessorHas) {
    const platform::cpuid_registers leaf0 = platform::cpuid(0);
    EXPECT_GE(leaf0.eax, 1u); // highest basic leaf
    EXPECT_NE(leaf0.ebx | leaf0.ecx | leaf0.edx, 0u);
    const platform::cpuid_registers beyond = platform::cpuid(0x8FFFFFFFu);
    EXPECT_EQ(beyond.eax | beyond.ebx | beyond.ecx | beyond.edx, 0u);
}
#endif

TEST(SystemInfo, FirstMacAddressSkipsVirtualAndLoopbackAdapters) {
    temp_dir root;
    root.write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
    root.write("sys/class/net/br0/address", "02:42:ac:11:00:01\n"); // bridge: no device link
    root.write("sys/class/net/dummy0/device/uevent", "");
    root.write("sys/class/net/dummy0/address", "00:00:00:00:00:00\n");
    root.write("sys/class/net/enp3s0/address", "d8:5e:d3:01:02:03\n");
    link(root, "sys/class/net/enp3s0/device", "../../../0000:03:00.0");
    root.write("sys/class/net/wlp4s0/address", "a4:c3:f0:aa:bb:cc\n");
    link(root, "sys/class/net/wlp4s0/device", "../../../0000:04:00.0");
    EXPECT_EQ(platform::first_mac_address(root.path()), "d8:5e:d3:01:02:03");

    temp_dir bare;
    EXPECT_EQ(platform::first_mac_address(bare.path()), "");
}

TEST(SystemInfo, FixedDiskNames) {
    const struct {
        const char* name;
        bool fixed;
    } cases[] = {
        {"ata-Samsung_SSD_860_EVO_500GB_S3Z1NB0K123456X", true},
        {"nvme-Samsung_SSD_970_EVO_1TB_S467NX0M123456", true},
        {"scsi-35000c500a1b2c3d4", true},
        {"virtio-serial123", true},
        {"ata-Samsung_SSD_860_EVO_500GB_S3Z1NB0K123456X-part1", false},
        {"nvme-Samsung_SSD_970_EVO_1TB_S467NX0M123456-part12", false},
        {"ata-Odd-partition-name", true},
        {"wwn-0x5002538e40a1b2c3", false},
        {"nvme-eui.0025385b71b0a1b2", false},
        {"nvme-nvme.144d-533436", false},
        {"dm-name-vg0-root", false},
        {"lvm-pv-uuid-AbCd", false},
        {"md-uuid-1234", false},
        {"usb-SanDisk_Ultra_4C530001-0:0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_fixed_disk_name(c.name), c.fixed) << c.name;
    }
}

TEST(SystemInfo, FirstFixedDiskSkipsPartitionsDuplicatesAndRemovableMedia) {
    temp_dir root;
    link(root, "dev/disk/by-id/ata-CDROM_DVD_RW", "../../sr0");
    link(root, "dev/disk/by-id/ata-Card_Reader_SD", "../../sdc");
    root.write("sys/block/sdc/removable", "1\n");
    link(root, "dev/disk/by-id/ata-WDC_WD10EZEX_WD-WCC6Y1234567", "../../sdb");
    link(root, "dev/disk/by-id/ata-WDC_WD10EZEX_WD-WCC6Y1234567-part1", "../../sdb1");
    root.write("sys/block/sdb/removable", "0\n");
    link(root, "dev/disk/by-id/ata-Adata-part1", "../../sda1");
    link(root, "dev/disk/by-id/wwn-0x50014ee2b1c2d3e4", "../../sdb");
    link(root, "dev/disk/by-id/nvme-Samsung_SSD_980_S64ANS0T123456", "../../nvme0n1");
    link(root, "dev/disk/by-id/nvme-eui.002538b111b2c3d4", "../../nvme0n1");
    EXPECT_EQ(platform::first_fixed_disk_id(root.path()), "ata-WDC_WD10EZEX_WD-WCC6Y1234567");

    fs::remove(root.path() / "dev/disk/by-id/ata-WDC_WD10EZEX_WD-WCC6Y1234567");
    EXPECT_EQ(platform::first_fixed_disk_id(root.path()), "nvme-Samsung_SSD_980_S64ANS0T123456");

    temp_dir bare; // containers and virtual machines often have no by-id folder
    EXPECT_EQ(platform::first_fixed_disk_id(bare.path()), "");
}

TEST(SystemInfo, DmiValuesAndMachineIdFile) {
    temp_dir root;
    root.write("sys/class/dmi/id/board_name", "X570 AORUS ELITE\n");
    root.write("var/lib/dbus/machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(platform::dmi_value("board_name", root.path()), "X570 AORUS ELITE");
    EXPECT_EQ(platform::dmi_value("board_serial", root.path()), "");
    EXPECT_EQ(platform::dmi_value("../../../var/lib/dbus/machine-id", root.path()), "");
    EXPECT_EQ(platform::machine_id_file(root.path()), "0123456789abcdef0123456789abcdef");

    root.write("etc/machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    EXPECT_EQ(platform::machine_id_file(root.path()), "3d1219c7c4c5404aaa1f6d2a48adfda4");

    temp_dir bare;
    EXPECT_EQ(platform::machine_id_file(bare.path()), "");
}

} // namespace
