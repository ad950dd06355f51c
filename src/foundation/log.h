#pragma once
// Diagnostic logging: three channels, one file per channel and day under utility::log_dir():
//   "trace" -> log/%Y-%m-%d.log, "error" -> log/ErrorLog/%Y-%m-%d.log, "debug" -> log/Debug/...
// Each line is "[%Y-%m-%d %H:%M:%S]" followed by the message, GBK bytes as given.
// The logging calls may be made from any thread, never throw and never report failure; a message
// longer than 2047 bytes is cut to its first 2047 bytes.

// Sets the sinks up; call once at start-up before the first record.
void init_logging();

void log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
