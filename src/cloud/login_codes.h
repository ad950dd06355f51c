#pragma once
// The rules of the login dialogs that need no window: the sign-in addresses, reading the code out
// of the address a sign-in page ends on, the phone number rule and the user panel's texts.
// Pure functions (the addresses read the installation's settings); any thread. Texts are GBK.

#include <string>
#include <string_view>

#include "foundation/settings.h"

namespace cloud {

// site_base_url + "user/wx_login_new".
std::string wechat_sign_in_url();
// The QQ OAuth 2.0 authorisation address with this installation's client id, redirecting to
// site_base_url + "login/callback".
std::string qq_sign_in_url();

// The code of a WeChat sign-in address: the text after "code=", cut at the last "&" of that text;
// "" when there is none.
std::string wechat_code(std::string_view url);
// The code of a QQ sign-in address: when the address holds "code=" and splits at "=" (runs of "="
// counting as one) into exactly two pieces, the second piece; else "".
std::string qq_code(std::string_view url);

// Eleven digits, the first one 1.
bool is_phone_valid(std::string_view phone);

// "微信账号：", "QQ账号：", "手机：" by login type; "" for any other.
std::string login_type_label(std::string_view login_type);
// The label, the nickname (its first 17 bytes and "..." when longer), "(ID:", the id and ")".
std::string user_panel_text(const s_user_info& user);

// A reply as the login dialogs log it: converted from UTF-8, its token masked.
std::string loggable_reply(std::string_view utf8_reply);

} // namespace cloud
