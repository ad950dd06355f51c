// The entry of the web view's engine as the program loads it ("kalpora_web.so" in the program
// folder): installs the engine and its widget and hands the engine over. The rest of the program
// (the control, the toolkit, the Qt backend) is the loading program's own: the library resolves
// those names against it.

#include "cloud/web_engine.h"
#include "toolkit/qt_web/qt_web.h"

extern "C" __attribute__((visibility("default"))) cloud::WebEngine* kalpora_web_engine() {
    toolkit::qt_web::install_web_engine();
    return cloud::web_engine();
}
