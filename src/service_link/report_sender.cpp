#include "service_link/report_sender.h"

void send_report(const report_sender& sender, const std::string& path, const std::string& body) {
    if (!sender) {
        return;
    }
    try {
        sender(path, body);
    } catch (...) {
        // Reports are best effort; nothing reads their outcome.
    }
}

std::string runerror_body(const std::string& info) {
    return "{\"error_info\":\"" + info + "\",\"tag\":3}";
}
