#pragma once
// The "last used" markers of the login dialogs: prevQQLa, prevWXLa and prevPHLa by the last login
// type of the current login configuration (1 QQ, 2 WeChat, 3 phone). User-interface thread.

#include "toolkit/paint_manager.h"

namespace cloud {

// Shows the marker of the last way used; with_phone false: a dialog without the phone marker.
void show_last_login_marker(toolkit::CPaintManagerUI& pm, bool with_phone);

} // namespace cloud
