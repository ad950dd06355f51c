#include "recognition/recognition.h"

#include <stdexcept>

namespace recognition {

const PageText& ReadResult::value() const {
    if (!ok())
        throw std::logic_error("ReadResult::value on a failure: " + error());
    return std::get<0>(state_);
}

PageText& ReadResult::value() {
    if (!ok())
        throw std::logic_error("ReadResult::value on a failure: " + error());
    return std::get<0>(state_);
}

const ReadFailure& ReadResult::failure() const {
    static const ReadFailure none;
    return ok() ? none : std::get<1>(state_);
}

const char* engine_name(Engine engine) {
    switch (engine) {
    case Engine::automatic:
        return "automatic";
    case Engine::tesseract:
        return "tesseract";
    case Engine::ppocr:
        return "ppocr";
    }
    return "";
}

std::optional<Engine> parse_engine(std::string_view name) {
    for (const auto engine : {Engine::automatic, Engine::tesseract, Engine::ppocr})
        if (name == engine_name(engine))
            return engine;
    return std::nullopt;
}

} // namespace recognition
