#include "cloud/web_engine.h"

namespace cloud {
namespace {

WebEngine*& installed() {
    static WebEngine* engine = nullptr; // user-interface thread only
    return engine;
}

WebEngineLoader& loader() {
    static WebEngineLoader load; // user-interface thread only
    return load;
}

} // namespace

WebEngine* web_engine() {
    return installed();
}

void set_web_engine(WebEngine* engine) {
    installed() = engine;
}

void set_web_engine_loader(WebEngineLoader load) {
    loader() = std::move(load);
}

WebEngine* load_web_engine() {
    if (!installed() && loader())
        installed() = loader()();
    return installed();
}

} // namespace cloud
