#include "cloud/api_reply.h"

#include <memory>

#include <json/reader.h>

#include "foundation/text.h"

namespace cloud {

namespace {

Json::Value parse_json(std::string_view text) {
    Json::Value root;
    const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        return Json::Value(); // not JSON: reads as an unsuccessful reply
    }
    return root;
}

} // namespace

ApiReply ApiReply::from_utf8(std::string_view text) {
    return ApiReply(parse_json(text), true);
}

ApiReply ApiReply::from_raw(std::string_view text) {
    return ApiReply(parse_json(text), false);
}

bool ApiReply::success() const {
    if (!root_.isObject()) {
        return false;
    }
    return root_["success"].asBool();
}

int ApiReply::data_int(const char* name) const {
    return data_member(name).asInt();
}

std::int64_t ApiReply::data_int64(const char* name) const {
    return data_member(name).asInt64();
}

std::string ApiReply::data_text(const char* name) const {
    const std::string text = data_member(name).asString();
    return to_gbk_ ? utility::utf8_to_gbk(text) : text;
}

const Json::Value& ApiReply::data_member(const char* name) const {
    // const access: an absent member reads as null instead of being added.
    return root_["data"][name];
}

} // namespace cloud
