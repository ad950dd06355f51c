#pragma once
// Records the notifications of a paint manager as "name:type" texts, and can react to them.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/notify.h"

namespace toolkit_test {

class recorder : public toolkit::INotifyUI {
public:
    void Notify(toolkit::TNotifyUI& msg) override {
        std::string name = msg.sender ? msg.sender->GetName() : "";
        seen.push_back(name + ":" + msg.type);
        last = msg;
        if (react)
            react(msg);
    }
    std::vector<std::string> seen;
    toolkit::TNotifyUI last;
    std::function<void(toolkit::TNotifyUI&)> react;
};

} // namespace toolkit_test
