#pragma once
// What a function gives back: the value of the final result and its UTF-8 message.

#include <string>
#include <utility>

#include "convertservice/error_codes.h"

namespace convertservice {

struct job_result {
    int value = ok;
    std::string message; // UTF-8: an error text, or the data of the function (110)

    static job_result success(std::string data = {}) { return {ok, std::move(data)}; }
    static job_result failure(int code, std::string text) { return {code, std::move(text)}; }
};

} // namespace convertservice
