#include "cloud/web_engine.h"

namespace cloud {
namespace {

WebEngine*& installed() {
    static WebEngine* engine = nullptr; // user-interface thread only
    return engine;
}

} // namespace

WebEngine* web_engine() {
    return installed();
}

void set_web_engine(WebEngine* engine) {
    installed() = engine;
}

} // namespace cloud
