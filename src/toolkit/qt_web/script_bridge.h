#pragma once
// The object a page's script reaches through Qt WebChannel (internal to the web view backend).
// Its one method, jsToNative, hands two strings to the program's binding; the object cannot be
// deleted from the page (deferred deletes are ignored; its owner deletes it).

#include <QJsonArray>
#include <QVariant>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace toolkit::qt_web {

class script_bridge : public QObject {
    Q_OBJECT
public:
    using handler = std::function<std::optional<std::string>(const std::string& first,
                                                             const std::string& second)>;
    explicit script_bridge(handler on_call) : on_call_(std::move(on_call)) {}

    // Answers a string, or null (an invalid variant; the page's wrapper turns it into undefined)
    // when the call has not exactly two string arguments or the program has no answer.
    Q_INVOKABLE QVariant jsToNative(const QJsonArray& arguments);

protected:
    bool event(QEvent* event) override;

private:
    handler on_call_;
};

} // namespace toolkit::qt_web
