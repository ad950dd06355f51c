#pragma once
// Machine identity and the system facts taken at start-up.

#include <string>

// Indexes of query_hardware_id.
enum hardware_query : int {
    kMacAddress = 0,
    kFixedDiskId = 1,
    kBoardSerial = 2,
    kProcessorId = 3,
    kBiosSerial = 4,
    kBoardProduct = 5,
};

// The first non-empty value of one hardware property. 0 on success (the value may still be empty),
// -1 for an index outside 0..5; the other codes (-2..-6) are kept for callers that distinguish
// them.
int query_hardware_id(int index, std::string& value);

struct s_cpu_info {
    std::string vendor; // 12 bytes of leaf 0 in the order EBX, ECX, EDX
    std::string brand;  // extended leaves 2 to 4; empty without them
    std::string id;     // "%08X%08X%08X%08X" of leaf 1 EDX, EAX and leaf 3 EDX, EAX
};
void read_cpu_info(s_cpu_info& info);

// MD5 of disk id, salt, board serial, CPU brand and CPU id: 32 uppercase hexadecimal digits.
std::string make_machine_id();

inline constexpr const char* kAppVersion = "3.1.0.0";

struct s_system_facts {
    int available_memory_mb = 0;
    int logical_processors = 1;
    int os_major_version = 0;
    int physical_cores = 1;
    std::string cpu_brand;
    std::string app_version;
    std::string disk_id; // "\" replaced by "|"
    std::string machine_id;
};

// Computed once, on first use (start-up calls it before the window exists); read-only afterwards.
const s_system_facts& system_facts();
