#include "service_link/service_config.h"

#include "foundation/folders.h"
#include "foundation/install_settings.h"
#include "foundation/machine_identity.h"
#include "foundation/shell.h"
#include "platform/encoding.h"
#include "platform/named_semaphore.h"
#include "platform/runtime_dir.h"

s_service_config default_service_config() {
    s_service_config config;
    // Without a private runtime folder the sockets are not made (their creation fails and is
    // logged): they must never lie where other users can reach them.
    // A runtime folder whose name GBK cannot hold counts as none: with characters dropped its name
    // would lead somewhere else.
    const auto runtime = platform::runtime_dir();
    if (const auto folder = runtime ? platform::exact_gbk_path(*runtime) : std::nullopt) {
        config.result_pipe = *folder + "/" + kResultPipeName;
        config.request_pipe = *folder + "/" + kRequestPipeName;
    }
    config.ready_event = platform::per_user_name(kServiceReadyEvent);
    config.service_path = utility::program_dir() + "service/" + kServiceExecutable;
    if (const long long mb = foundation::install_settings().worker_memory_mb; mb > 0)
        config.service_arguments = {"--worker-memory-mb", std::to_string(mb)};
    config.open_support_page = [] { utility::open_support_page(); };
    config.start_facts = [] {
        const auto& facts = system_facts();
        return service_link::StartFacts{facts.os_major_version, facts.cpu_brand,
                                        facts.available_memory_mb, facts.disk_id};
    };
    return config;
}
