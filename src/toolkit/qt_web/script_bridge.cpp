#include "toolkit/qt_web/script_bridge.h"

#include <QEvent>
#include <exception>

namespace toolkit::qt_web {

QJsonValue script_bridge::jsToNative(const QVariantList& arguments) {
    try {
        if (arguments.size() != 2 || arguments[0].typeId() != QMetaType::QString ||
            arguments[1].typeId() != QMetaType::QString || !on_call_)
            return QJsonValue(QJsonValue::Null);
        auto answer =
            on_call_(arguments[0].toString().toStdString(), arguments[1].toString().toStdString());
        if (!answer)
            return QJsonValue(QJsonValue::Null);
        return QJsonValue(QString::fromStdString(*answer));
    } catch (const std::exception&) {
        return QJsonValue(QJsonValue::Null);
    }
}

bool script_bridge::event(QEvent* event) {
    // A page may call every public slot of a published object, deleteLater included.
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}

} // namespace toolkit::qt_web
