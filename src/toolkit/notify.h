#pragma once
// Notifications: what the toolkit tells the program about its controls, by type and sender.

#include <cstdint>
#include <string>

#include "toolkit/geometry.h"

namespace toolkit {

class CControlUI;

// The notification types (texts of TNotifyUI::type).
namespace notify_type {
inline constexpr const char* click = "click";
inline constexpr const char* selectchanged = "selectchanged"; // option / check box changed state
inline constexpr const char* itemselect = "itemselect";       // combo: wparam new, lparam old
inline constexpr const char* windowinit = "windowinit";       // window shown the first time
inline constexpr const char* tabselect = "tabselect";         // tab layout: wparam new, lparam old
inline constexpr const char* textchanged = "textchanged";     // edit text changed by the user
inline constexpr const char* dropdown = "dropdown";           // combo list about to open
inline constexpr const char* link = "link";                   // link in a text: wparam its index
} // namespace notify_type

struct TNotifyUI {
    std::string type;
    CControlUI* sender = nullptr;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    point mouse;
};

// Receives the notifications of a window. Called on the user-interface thread; an exception that
// leaves Notify is caught and logged by the toolkit.
class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

} // namespace toolkit
