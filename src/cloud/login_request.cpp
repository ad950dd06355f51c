/*
 * Runs the GET on a new detached thread and posts its status and body back to the user-interface
 * queue. There, done runs only if the weak liveness flag still locks and reads true.
 */
#include "cloud/login_request.h"

#include <exception>
#include <thread>

#include "cloud/http_client.h"
#include "foundation/log.h"
#include "toolkit/ui_loop.h"

namespace cloud {

void get_for_login(std::string url, std::weak_ptr<bool> alive, std::string place,
                   LoginReplyHandler done) {
    auto work = [url = std::move(url), alive, place, done = std::move(done)] {
        std::string reply;
        // Stays -1 when net::get throws, so done still runs and sees a failure.
        int status = -1;
        try {
            status = net::get(url, reply);
        } catch (const std::exception& e) {
            log_error("[%s]%s", place.c_str(), e.what());
        }
        toolkit::post_to_ui([alive, place, done, status, reply = std::move(reply)] {
            auto living = alive.lock();
            if (!living || !*living)
                return;
            try {
                done(status, reply);
            } catch (const std::exception& e) {
                log_error("[%s]%s", place.c_str(), e.what());
            }
        });
    };
    try {
        // If the thread cannot be started, the error is logged and done never runs.
        std::thread(std::move(work)).detach();
    } catch (const std::exception& e) {
        log_error("[%s]%s", place.c_str(), e.what());
    }
}

} // namespace cloud
