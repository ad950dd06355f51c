#pragma once
// The login dialogs' server calls: a GET on a detached thread whose answer comes back on the
// user-interface thread, so that a dialog (and the web page in it) stays responsive while the
// server takes its time.
//
// Threads: call on any thread; `done` runs on the user-interface thread, and only while the
// dialog's liveness flag is still set (a dialog that closed meanwhile hears nothing). Exceptions
// from `done` are caught and logged under `place`.

#include <functional>
#include <memory>
#include <string>

namespace cloud {

// status: net::get's result (0 success); reply: the body.
using LoginReplyHandler = std::function<void(int status, const std::string& reply)>;

void get_for_login(std::string url, std::weak_ptr<bool> alive, std::string place,
                   LoginReplyHandler done);

} // namespace cloud
