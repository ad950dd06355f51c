// The workbench's entry point. The main window is not built yet: for now the program starts what
// exists (logging, the machine's facts, the stored settings, the user's status on the server),
// reports it on standard output and exits.

#include <cstdio>
#include <exception>

#include "cloud/server_api.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/machine_identity.h"
#include "foundation/settings.h"
#include "foundation/text.h"

namespace {

void print_line(const char* label, const std::string& gbk_value) {
    std::printf("%-22s %s\n", label, utility::gbk_to_utf8(gbk_value).c_str());
}

void print_system_facts() {
    const s_system_facts& facts = system_facts();
    print_line("version", facts.app_version);
    print_line("machine id", facts.machine_id);
    print_line("processor", facts.cpu_brand);
    print_line("disk", facts.disk_id);
    std::printf("%-22s %d physical, %d logical\n", "cores", facts.physical_cores,
                facts.logical_processors);
    std::printf("%-22s %d MiB\n", "available memory", facts.available_memory_mb);
}

void print_settings() {
    print_line("program folder", utility::program_dir());
    print_line("settings folder", utility::token_dir());
    if (load_login_config() == 0) {
        const s_login_config config = current_login_config();
        print_line("export folder",
                   config.use_custom_export_dir != 0 ? config.export_dir : "next to each source");
    }
}

void refresh_user() {
    bool shown = false;
    net::refresh_user_status([&shown](const s_user_info& user) {
        shown = true;
        print_line("logged in as", user.nickname);
    });
    if (!shown) {
        print_line("logged in as", current_user_info().token.empty() ? "nobody" : "(offline)");
    }
}

} // namespace

int main() {
    try {
        init_logging();
        log_debug("/****************************KALPORA START*****************************");
        print_system_facts();
        print_settings();
        refresh_user();
        log_debug("****************************KALPORA EXIT******************************/");
        return 0;
    } catch (const std::exception& e) {
        log_error("[main]%s", e.what());
        return 1;
    }
}
