#include "toolkit/qt_web/script_bridge.h"

#include <QEvent>
#include <exception>

namespace toolkit::qt_web {

QVariant script_bridge::jsToNative(const QJsonArray& arguments) {
    try {
        if (arguments.size() != 2 || !arguments[0].isString() || !arguments[1].isString() ||
            !on_call_)
            return QVariant();
        auto answer =
            on_call_(arguments[0].toString().toStdString(), arguments[1].toString().toStdString());
        if (!answer)
            return QVariant();
        return QVariant(QString::fromStdString(*answer));
    } catch (const std::exception&) {
        return QVariant();
    }
}

bool script_bridge::event(QEvent* event) {
    // A page may call every public slot of a published object, deleteLater included.
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}

} // namespace toolkit::qt_web
