#include "service_link/service_config.h"

#include "foundation/folders.h"
#include "foundation/machine_identity.h"
#include "foundation/shell.h"
#include "platform/encoding.h"
#include "platform/named_semaphore.h"
#include "platform/runtime_dir.h"

s_service_config default_service_config() {
    s_service_config config;
    // Without a private runtime folder the sockets are not made (their creation fails and is
    // logged): they must never lie where other users can reach them.
    if (const auto runtime = platform::runtime_dir()) {
        const std::string folder = platform::gbk_path(*runtime) + "/";
        config.result_pipe = folder + kResultPipeName;
        config.request_pipe = folder + kRequestPipeName;
    }
    config.ready_event = platform::per_user_name(kServiceReadyEvent);
    config.service_path = utility::program_dir() + "service/" + kServiceExecutable;
    config.open_support_page = [] { utility::open_support_page(); };
    config.start_facts = [] {
        const auto& facts = system_facts();
        return s_start_facts{facts.os_major_version, facts.cpu_brand, facts.available_memory_mb,
                             facts.disk_id};
    };
    return config;
}
