#pragma once
// Reader of the API server's reply envelope: {"success": <bool>, "data": {<members>}}.
//
// Text that is not JSON reads as an empty reply, whose "success" is false. "success" absent or
// null is false. Members of "data" are read by name; absent or null reads as 0 or "". Reading a
// member of the wrong type (a text where an integer is read, a "data" that is not an object, a
// "success" that is a text) throws a std::exception, which each caller turns into its own failure
// value. Text members come back as GBK.

#include <cstdint>
#include <string>
#include <string_view>

#include <json/value.h>

namespace cloud {

class ApiReply {
public:
    // A reply in UTF-8 (every reply but the SMS code reply). The text is parsed as UTF-8 and each
    // text member converted to GBK when read, so "\u" escapes come out as GBK too.
    static ApiReply from_utf8(std::string_view text);
    // A reply read without any charset conversion.
    static ApiReply from_raw(std::string_view text);

    bool success() const;
    int data_int(const char* name) const;
    std::int64_t data_int64(const char* name) const;
    std::string data_text(const char* name) const;

private:
    ApiReply(Json::Value root, bool to_gbk) : root_(std::move(root)), to_gbk_(to_gbk) {}
    const Json::Value& data_member(const char* name) const;

    Json::Value root_;
    bool to_gbk_;
};

} // namespace cloud
