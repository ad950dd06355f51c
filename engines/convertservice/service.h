#pragma once
// The service: connects to the workbench's two sockets, says it is ready, and serves requests
// until the workbench goes away. Page counts and scan checks go to a pool of their own; every
// other function to the conversion pool, one worker per core.

#include "convertservice/service_options.h"

namespace convertservice {

// The process's exit status: 0 when the workbench closed the link, 1 when it could not be reached.
int run_service(const service_options& options);

} // namespace convertservice
