#pragma once
// The resident set size of this process, for benchmarks that show whether memory stays flat.

namespace bench {

// VmRSS of /proc/self/status in KiB; -1 when it cannot be read. Any thread; never throws.
long resident_kib() noexcept;

} // namespace bench
