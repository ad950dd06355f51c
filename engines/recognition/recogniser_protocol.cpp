#include "recognition/recogniser_protocol.h"

#include <algorithm>
#include <memory>

#include <json/json.h>

namespace recognition {
namespace {

std::string one_line(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::optional<Json::Value> parse(std::string_view line) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors) ||
        !value.isObject())
        return std::nullopt;
    return value;
}

ReadFailure failed(std::string message) {
    return ReadFailure{FailureKind::engine_failed, std::move(message)};
}

// The recogniser's own error text, or a note that the reply was not understood.
std::string reason(const std::optional<Json::Value>& reply) {
    if (reply && (*reply)["error"].isString())
        return "the recogniser failed: " + (*reply)["error"].asString();
    return "the recogniser's answer cannot be read";
}

std::optional<TextLine> read_line(const Json::Value& item, int width, int height) {
    const auto& box = item["box"];
    if (!item.isObject() || !item["text"].isString() || !box.isArray() || box.size() != 4)
        return std::nullopt;
    for (const auto& v : box)
        if (!v.isNumeric())
            return std::nullopt;
    auto coordinate = [&](int index, int limit) {
        return std::clamp(static_cast<int>(box[index].asDouble()), 0, limit);
    };
    TextLine line;
    line.text = item["text"].asString();
    line.left = coordinate(0, width);
    line.top = coordinate(1, height);
    line.right = std::max(line.left, coordinate(2, width));
    line.bottom = std::max(line.top, coordinate(3, height));
    line.confidence =
        item["confidence"].isNumeric() ? std::clamp(item["confidence"].asFloat(), 0.0f, 1.0f) : 0;
    return line;
}

} // namespace

std::string page_request(const std::filesystem::path& pgm, double detection_scale) {
    Json::Value request;
    request["image"] = pgm.string();
    request["detection_scale"] = detection_scale;
    return one_line(request);
}

std::string probe_request(const std::filesystem::path& pgm, double detection_scale, int lines) {
    Json::Value request;
    request["probe"] = pgm.string();
    request["detection_scale"] = detection_scale;
    request["lines"] = lines;
    return one_line(request);
}

bool read_ready(std::string_view line, std::string& error) {
    const auto reply = parse(line);
    if (reply && (*reply)["ready"].isBool() && (*reply)["ready"].asBool())
        return true;
    error = reason(reply);
    return false;
}

ReadResult read_page_reply(std::string_view line) {
    const auto reply = parse(line);
    if (!reply || !(*reply)["lines"].isArray() || !(*reply)["width"].isInt() ||
        !(*reply)["height"].isInt())
        return failed(reason(reply));
    PageText page;
    page.engine = Engine::ppocr;
    page.width = std::max(0, (*reply)["width"].asInt());
    page.height = std::max(0, (*reply)["height"].asInt());
    for (const auto& item : (*reply)["lines"]) {
        auto text_line = read_line(item, page.width, page.height);
        if (!text_line)
            return failed("the recogniser's answer has a malformed line");
        page.lines.push_back(std::move(*text_line));
    }
    return page;
}

std::optional<std::string> read_probe_reply(std::string_view line, std::string& error) {
    const auto reply = parse(line);
    if (reply && (*reply)["text"].isString())
        return (*reply)["text"].asString();
    error = reason(reply);
    return std::nullopt;
}

} // namespace recognition
