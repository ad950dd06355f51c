#include "cloud/login_codes.h"

#include <regex>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "cloud/server_api.h"
#include "foundation/install_settings.h"
#include "foundation/text.h"
#include "foundation/token_mask.h"

namespace cloud {

std::string wechat_sign_in_url() {
    return site_url("user/wx_login_new");
}

std::string qq_sign_in_url() {
    const auto settings = foundation::install_settings();
    return settings.qq_authorize_url + "?response_type=code&client_id=" + settings.qq_client_id +
           "&redirect_uri=" + site_url("login/callback") +
           "&scope=get_user_info,add_share,add_pic_t";
}

std::string wechat_code(std::string_view url) {
    const auto at = url.find("code=");
    if (at == std::string_view::npos)
        return {};
    std::string_view code = url.substr(at + 5);
    if (const auto amp = code.rfind('&'); amp != std::string_view::npos)
        code = code.substr(0, amp);
    return std::string(code);
}

std::string qq_code(std::string_view url) {
    if (url.find("code=") == std::string_view::npos)
        return {};
    std::vector<std::string> pieces;
    boost::algorithm::split(pieces, url, boost::algorithm::is_any_of("="),
                            boost::algorithm::token_compress_on);
    return pieces.size() == 2 ? pieces[1] : std::string();
}

bool is_phone_valid(std::string_view phone) {
    static const std::regex rule("^1\\d{10}");
    return std::regex_match(phone.begin(), phone.end(), rule);
}

std::string login_type_label(std::string_view login_type) {
    if (login_type == "wechat")
        return utility::utf8_to_gbk("微信账号：");
    if (login_type == "qq")
        return utility::utf8_to_gbk("QQ账号：");
    if (login_type == "phone")
        return utility::utf8_to_gbk("手机：");
    return {};
}

std::string user_panel_text(const s_user_info& user) {
    constexpr std::size_t kMaxNameBytes = 17;
    std::string name = user.nickname;
    if (name.size() > kMaxNameBytes)
        name = name.substr(0, kMaxNameBytes) + "...";
    return login_type_label(user.login_type) + name + "(ID:" + std::to_string(user.id) + ")";
}

std::string loggable_reply(std::string_view utf8_reply) {
    return foundation::mask_tokens(utility::utf8_to_gbk(utf8_reply));
}

} // namespace cloud
