#include "toolkit/qt/window_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/encoding.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/gif_anim.h"
#include "toolkit/label.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/paint_manager.h"
#include "toolkit/progress.h"
#include "toolkit/qt/elide_label.h"
#include "toolkit/qt/list_rows.h"
#include "toolkit/qt/markup.h"
#include "toolkit/qt/movie_label.h"
#include "toolkit/qt/skin_style.h"
#include "toolkit/qt/slim_progress.h"
#include "toolkit/qt/text_box.h"
#include "toolkit/qt/widget_factory.h"

namespace toolkit::qt {
namespace {

// GBK to UTF-8 for the screen. Names, tips and most texts are ASCII, the same in both; the
// others repeat (a row's state texts), and each conversion opens a converter: keep the last few.
std::string utf8_of(const std::string& gbk) {
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return (c & 0x80) == 0; }))
        return gbk;
    static std::unordered_map<std::string, std::string> recent; // user-interface thread only
    if (auto it = recent.find(gbk); it != recent.end())
        return it->second;
    if (recent.size() >= 4096)
        recent.clear();
    return recent.emplace(gbk, platform::gbk_to_utf8(gbk)).first->second;
}

QString text_of(const std::string& gbk) {
    return QString::fromStdString(utf8_of(gbk));
}

std::string kind_of(CControlUI& c) {
    if (find_widget_factory(c.GetClass()))
        return "custom:" + c.GetClass();
    if (auto* edit = dynamic_cast<CEditUI*>(&c))
        return edit->IsMultiLine() ? "text" : "edit";
    if (dynamic_cast<CComboUI*>(&c))
        return "combo";
    if (dynamic_cast<CCheckBoxUI*>(&c))
        return "check";
    if (auto* option = dynamic_cast<COptionUI*>(&c)) {
        // Tabs and button-like choices are push buttons that stay down while selected.
        auto style = c.GetCustomAttribute("style");
        if (style == "tab" || style == "button")
            return "toggle";
        return option->GetGroup().empty() ? "check" : "radio";
    }
    if (dynamic_cast<CMenuElementUI*>(&c) || dynamic_cast<CButtonUI*>(&c))
        return "button";
    if (dynamic_cast<CProgressUI*>(&c))
        return "progress";
    if (dynamic_cast<CGifAnimUI*>(&c))
        return "anim";
    if (dynamic_cast<CLabelUI*>(&c))
        return "label";
    if (dynamic_cast<CContainerUI*>(&c))
        return c.GetText().empty() ? "box" : "label"; // a header item with its title
    return c.GetBkImage().empty() ? "box" : "image";
}

// A combo box that tells the toolkit when its list opens.
class drop_combo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> on_popup;

protected:
    void showPopup() override {
        if (on_popup)
            on_popup();
        QComboBox::showPopup();
    }

    // A style sheet that shapes the box leaves no arrow without an image file: draw a chevron.
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        auto group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        painter.setPen(QPen(palette().color(group, QPalette::PlaceholderText), 1.5, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        QPointF c(width() - 14.0, height() / 2.0);
        painter.drawPolyline(
            QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    }
};

QColor colour_of(colour argb) {
    return QColor::fromRgba(argb);
}

QPixmap pixmap_of(CControlUI& c) {
    QPixmap pixmap;
    if (c.GetBkImage().empty() || !c.GetManager())
        return pixmap;
    if (const auto* image = c.GetManager()->GetImage(c.GetBkImage()))
        pixmap.loadFromData(reinterpret_cast<const uchar*>(image->bytes.data()),
                            static_cast<uint>(image->bytes.size()));
    return pixmap;
}

// The size an image is shown at: its own, or smaller to fit the room.
QSize fitted(QSize image, QSize room) {
    bool too_big = image.width() > room.width() || image.height() > room.height();
    return too_big ? image.scaled(room, Qt::KeepAspectRatio) : image;
}

bool set_property(QWidget& widget, const char* name, const QString& value) {
    if (widget.property(name).toString() == value)
        return false;
    widget.setProperty(name, value);
    return true;
}

// The style sheet picks its rules by these properties: the control's class ("ListHeader"), the
// layout's "style" attribute ("primary") and a row's place (parity 1: "odd", 0: "even", -1: not a
// row). A widget not polished yet reads them when it is first polished.
void set_skin_properties(CControlUI& control, QWidget& widget, int parity) {
    bool changed = set_property(widget, "skinClass", QString::fromStdString(control.GetClass()));
    changed |= set_property(widget, "skinStyle",
                            QString::fromStdString(control.GetCustomAttribute("style")));
    changed |=
        set_property(widget, "skinRow", parity < 0 ? QString() : QString(parity ? "odd" : "even"));
    if (changed && widget.testAttribute(Qt::WA_WState_Polished)) {
        widget.style()->unpolish(&widget);
        widget.style()->polish(&widget);
        widget.update();
    }
}

std::function<void(const CControlUI&)>& update_observer() {
    static std::function<void(const CControlUI&)> observer;
    return observer;
}

// A layout's "textcolor" wins over the skin's style sheet, which would otherwise override the
// widget's palette. Containers keep theirs in the palette: a sheet of theirs would reach their
// children.
void apply_text_colour(CControlUI& control, QWidget& widget) {
    if (qobject_cast<QAbstractButton*>(&widget) == nullptr &&
        qobject_cast<QLabel*>(&widget) == nullptr)
        return;
    QString sheet;
    if (control.GetTextColor())
        sheet = "color: " + colour_of(control.GetTextColor()).name(QColor::HexArgb) + ";";
    if (widget.styleSheet() != sheet)
        widget.setStyleSheet(sheet);
}

// A one-pixel line round the window: without the system's frame a light window would not stand
// apart from a light desktop. It lies above the controls and lets every pointer event through.
class window_frame : public QWidget {
public:
    explicit window_frame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

window_widget::window_widget(window_view& view) : view_(view) {
    // The skins draw their own caption with minimise and close buttons.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAcceptDrops(true);
    setMouseTracking(true);
}

void window_widget::closeEvent(QCloseEvent* event) {
    // The program decides (an exit confirmation, for instance): ask it as the system would.
    event->ignore();
    window_message msg;
    msg.id = WM_SYSCOMMAND;
    msg.wparam = SC_CLOSE;
    view_.window().PostMessage(std::move(msg));
}

void window_widget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void window_widget::dropEvent(QDropEvent* event) {
    window_message msg;
    msg.id = WM_DROPFILES;
    for (const auto& url : event->mimeData()->urls())
        if (url.isLocalFile())
            msg.files.emplace_back(url.toLocalFile().toStdString());
    if (msg.files.empty())
        return;
    event->acceptProposedAction();
    view_.window().PostMessage(std::move(msg));
}

bool window_widget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (widget) {
            QPoint at = widget->mapTo(this, mouse->position().toPoint());
            window_message msg;
            msg.id = WM_MOUSEMOVE;
            msg.mouse = {at.x(), at.y()};
            view_.window().SendMessage(std::move(msg));
        }
    } else if (event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonDblClick) {
        // A press on the caption band (not on one of its buttons) moves the window; a double
        // click there is the caption double click of the system.
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        bool interactive = qobject_cast<QAbstractButton*>(watched) ||
                           qobject_cast<QLineEdit*>(watched) || qobject_cast<QComboBox*>(watched) ||
                           qobject_cast<QPlainTextEdit*>(watched);
        if (widget && !interactive && mouse->button() == Qt::LeftButton) {
            QPoint at = widget->mapTo(this, mouse->position().toPoint());
            if (at.y() < view_.window().GetPaintManager().GetCaptionHeight()) {
                if (event->type() == QEvent::MouseButtonDblClick) {
                    window_message msg;
                    msg.id = WM_NCLBUTTONDBLCLK;
                    view_.window().SendMessage(std::move(msg));
                } else if (windowHandle()) {
                    windowHandle()->startSystemMove();
                }
                return true;
            }
        }
    } else if (event->type() == QEvent::Wheel) {
        // The wheel scrolls the list under the pointer by one row height a notch.
        auto* wheel = static_cast<QWheelEvent*>(event);
        for (CControlUI* c = view_.control_of(watched); c; c = c->GetParent()) {
            if (auto* list = dynamic_cast<CListUI*>(c)) {
                list->SetScrollPos(list->GetScrollPos() - wheel->angleDelta().y() * 45 / 120);
                view_.sync();
                return true;
            }
        }
    } else if (event->type() == QEvent::Leave && watched == this) {
        view_.window().GetPaintManager().MovePointer(std::nullopt);
    }
    return QWidget::eventFilter(watched, event);
}

window_view::window_view(WindowImplBase& window) : window_(window) {
    apply_skin_style();
    top_ = new window_widget(*this);
    top_->installEventFilter(top_);
    top_->setObjectName(QString::fromStdString(window.GetWindowClassName()));
    top_->setWindowTitle(text_of(window.GetTitle()));
    frame_ = new window_frame(top_);
}

window_view::~window_view() {
    delete top_.data();
}

void window_view::set_update_observer(std::function<void(const CControlUI&)> observer) {
    update_observer() = std::move(observer);
}

CControlUI* window_view::control_of(QObject* widget) const {
    // Only controls still in the tree are mapped: controls_leaving() unmaps the others at once.
    auto it = controls_.find(widget);
    return it == controls_.end() ? nullptr : it->second;
}

void window_view::control_changed(CControlUI& control) {
    changed_.insert(&control);
}

void window_view::items_changed(CContainerUI& container) {
    restructured_.insert(&container);
}

void window_view::controls_leaving(CControlUI& subtree_root) {
    if (subtree_root.GetParent() == nullptr)
        realised_ = false; // the whole tree: a new one is realised anew
    drop_widgets(subtree_root);
}

void window_view::drop_widgets(CControlUI& control) {
    if (auto it = widgets_.find(&control); it != widgets_.end())
        if (QWidget* widget = it->second.widget) {
            // Its own signal may be running (a row's button removing its row): out of sight and
            // out of the window's widgets now, deleted once control is back in the event loop.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
    forget(control);
}

void window_view::forget(CControlUI& control) {
    changed_.erase(&control);
    if (auto* container = dynamic_cast<CContainerUI*>(&control))
        restructured_.erase(container);
    if (auto it = widgets_.find(&control); it != widgets_.end()) {
        controls_.erase(it->second.widget.data());
        widgets_.erase(it);
    }
    for (int i = 0; i < control.GetChildCount(); ++i)
        forget(*control.GetChildAt(i));
}

void window_view::sync() {
    if (syncing_ || !top_)
        return;
    syncing_ = true;
    auto& pm = window_.GetPaintManager();
    pm.UpdateLayout(); // the places that change arrive as control_changed
    auto client = pm.GetClientSize();
    top_->setFixedSize(client.cx, client.cy);
    rect screen = window_.GetWindowRect();
    top_->move(screen.left, screen.top);
    top_->setWindowTitle(text_of(window_.GetTitle()));
    if (realised_)
        sync_changes();
    else
        sync_all();
    if (frame_) {
        frame_->setGeometry(0, 0, client.cx, client.cy);
        frame_->raise();
    }
    syncing_ = false;
}

void window_view::sync_all() {
    changed_.clear();
    restructured_.clear();
    seen_.clear();
    auto client = window_.GetPaintManager().GetClientSize();
    if (auto* root = window_.GetPaintManager().GetRoot())
        sync_control(*root, top_, {0, 0, client.cx, client.cy});
    // Unmapped first, deleted after: deleting a widget deletes its children's with it.
    std::vector<QPointer<QWidget>> doomed;
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        if (!seen_.contains(it->first)) {
            controls_.erase(it->second.widget.data());
            doomed.push_back(it->second.widget);
            it = widgets_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& widget : doomed)
        delete widget.data();
    seen_.clear();
    realised_ = true;
}

void window_view::sync_changes() {
    // New children first: making their widgets applies their properties (and takes them out of
    // changed_), so that what is left is the controls whose widgets already existed.
    auto restructured = std::move(restructured_);
    restructured_.clear();
    for (auto* container : restructured)
        sync_children(*container);
    // One at a time: refreshing one control may make or drop the widgets of others.
    while (!changed_.empty()) {
        CControlUI* control = *changed_.begin();
        changed_.erase(changed_.begin());
        refresh(*control);
    }
}

void window_view::sync_children(CContainerUI& container) {
    auto it = widgets_.find(&container);
    if (it == widgets_.end() || !it->second.widget)
        return; // not shown itself: realised with its parent
    if (it->second.kind == "combo") {
        refresh(container); // its items live in the combo box itself
        return;
    }
    QWidget* parent = it->second.widget;
    bool rows = holds_rows(container);
    for (int i = 0; i < container.GetChildCount(); ++i) {
        CControlUI& child = *container.GetChildAt(i);
        auto found = widgets_.find(&child);
        bool made = found != widgets_.end() && found->second.widget &&
                    found->second.widget->parentWidget() == parent;
        if (!made && (!rows || near_view(child, container)))
            sync_control(child, parent, container.GetPos());
        else if (made && rows && far_from_view(child, container))
            drop_widgets(child);
        else if (made && rows && dynamic_cast<CListContainerElementUI*>(&child))
            set_skin_properties(child, *found->second.widget, i % 2); // rows above came or went
    }
    if (children_may_overlap(container))
        restack(container);
}

// Widgets are drawn in the order of their siblings: put them in the children's order.
void window_view::restack(CContainerUI& container) {
    for (int i = 0; i < container.GetChildCount(); ++i)
        if (auto it = widgets_.find(container.GetChildAt(i)); it != widgets_.end())
            if (QWidget* widget = it->second.widget)
                widget->raise();
}

void window_view::refresh(CControlUI& control) {
    CContainerUI* parent = control.GetParent();
    auto up = parent ? widgets_.find(parent) : widgets_.end();
    bool row = up != widgets_.end() && up->second.widget && holds_rows(*parent);
    auto it = widgets_.find(&control);
    if (it == widgets_.end() || !it->second.widget) {
        if (row && near_view(control, *parent)) // scrolled into sight
            sync_control(control, up->second.widget, parent->GetPos());
        else if (up != widgets_.end() && up->second.kind == "combo")
            refresh(*parent); // a combo box's item has no widget of its own: the box shows it
        return;
    }
    if (row && far_from_view(control, *parent)) {
        drop_widgets(control);
        return;
    }
    auto client = window_.GetPaintManager().GetClientSize();
    rect origin = parent ? parent->GetPos() : rect{0, 0, client.cx, client.cy};
    if (kind_of(control) != it->second.kind) {
        QWidget* parent_widget = it->second.widget->parentWidget();
        sync_control(control, parent_widget, origin); // a widget of another kind, and children
        return;
    }
    update_widget(control, *it->second.widget, origin);
}

void window_view::sync_control(CControlUI& control, QWidget* parent, const rect& origin) {
    if (!realised_)
        seen_.insert(&control); // the whole-tree sync prunes what it did not reach
    changed_.erase(&control);
    std::string kind = kind_of(control);
    auto found = widgets_.find(&control);
    if (found == widgets_.end() || !found->second.widget || found->second.kind != kind ||
        found->second.widget->parentWidget() != parent) {
        if (found != widgets_.end())
            drop_widgets(control); // of another kind, or elsewhere: made anew with its children
        QWidget* widget = make_widget(control, kind, parent);
        widgets_[&control] = entry{widget, kind};
        controls_[widget] = &control;
    }
    entry& e = widgets_[&control];
    update_widget(control, *e.widget, origin);
    if (kind == "combo")
        return; // its items live in the combo box itself
    auto* container = dynamic_cast<CContainerUI*>(&control);
    bool rows = container && holds_rows(*container);
    for (int i = 0; i < control.GetChildCount(); ++i) {
        CControlUI& child = *control.GetChildAt(i);
        if (!rows || near_view(child, *container) || widgets_.contains(&child))
            sync_control(child, e.widget, control.GetPos());
    }
}

namespace {

QWidget* make_builtin(const std::string& kind, QWidget* parent) {
    if (kind == "edit")
        return new QLineEdit(parent);
    if (kind == "text")
        return new text_box(parent);
    if (kind == "combo")
        return new drop_combo(parent);
    if (kind == "check")
        return new QCheckBox(parent);
    if (kind == "radio") {
        auto* radio = new QRadioButton(parent);
        radio->setAutoExclusive(false); // the toolkit keeps the groups
        return radio;
    }
    if (kind == "button")
        return new QPushButton(parent);
    if (kind == "toggle") {
        auto* toggle = new QPushButton(parent);
        toggle->setCheckable(true);
        return toggle;
    }
    if (kind == "progress") {
        auto* bar = new slim_progress(parent);
        bar->setTextVisible(false);
        return bar;
    }
    if (kind == "label")
        return new elide_label(parent);
    if (kind == "anim")
        return new movie_label(parent);
    if (kind == "image")
        return new QLabel(parent);
    auto* box = new QWidget(parent);
    // Lets the style sheet paint the backgrounds and lines of rows, headers and panels.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setAttribute(Qt::WA_Hover);
    return box;
}

} // namespace

QWidget* window_view::make_widget(CControlUI& control, const std::string& kind, QWidget* parent) {
    QWidget* widget = nullptr;
    if (kind.starts_with("custom:"))
        if (auto factory = find_widget_factory(control.GetClass()))
            widget = factory(control, parent);
    if (!widget)
        widget = make_builtin(kind, parent);
    widget->setMouseTracking(true);
    widget->installEventFilter(top_);
    connect_signals(control, widget);
    return widget;
}

void window_view::connect_signals(CControlUI& control, QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this, button] { activate(button); });
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(line, &QLineEdit::textEdited, line, [this, line](const QString& text) {
            auto* edit = dynamic_cast<CEditUI*>(control_of(line));
            if (!edit)
                return;
            auto before_caret =
                platform::utf8_to_gbk(text.left(line->cursorPosition()).toStdString());
            edit->UserReplaceText(platform::utf8_to_gbk(text.toStdString()), before_caret.size());
        });
    } else if (auto* box = dynamic_cast<text_box*>(widget)) {
        box->on_user_change = [this, box](std::string gbk_text, std::size_t caret) {
            if (auto* edit = dynamic_cast<CEditUI*>(control_of(box)))
                edit->UserReplaceText(std::move(gbk_text), caret);
        };
    } else if (auto* combo = dynamic_cast<drop_combo*>(widget)) {
        combo->on_popup = [this, combo] {
            if (auto* c = dynamic_cast<CComboUI*>(control_of(combo)))
                c->DropDown();
        };
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo](int index) {
            if (auto* c = dynamic_cast<CComboUI*>(control_of(combo)))
                c->SelectItem(index);
        });
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (dynamic_cast<CTextUI*>(&control))
            QObject::connect(label, &QLabel::linkActivated, label,
                             [this, label](const QString& href) {
                                 if (auto* text = dynamic_cast<CTextUI*>(control_of(label)))
                                     text->ClickLink(href.toInt());
                             });
    }
}

void window_view::activate(QObject* sender) {
    if (auto* control = control_of(sender))
        control->Activate();
    // The toolkit's state wins (a grouped option stays selected, a disabled one unchanged).
    sync();
}

void window_view::update_widget(CControlUI& control, QWidget& widget, const rect& origin) {
    if (update_observer())
        update_observer()(control);
    const rect& pos = control.GetPos();
    widget.setGeometry(pos.left - origin.left, pos.top - origin.top, pos.width(), pos.height());
    widget.setEnabled(control.IsEnabled());
    widget.setToolTip(text_of(control.GetToolTip()));
    QString name = text_of(control.GetName());
    if (widget.objectName() != name) {
        widget.setObjectName(name);
        widget.setAccessibleName(name);
    }
    if (control.GetTextColor() || control.GetBkColor()) {
        QPalette palette = widget.palette();
        if (control.GetTextColor()) {
            palette.setColor(QPalette::WindowText, colour_of(control.GetTextColor()));
            palette.setColor(QPalette::ButtonText, colour_of(control.GetTextColor()));
        }
        if (control.GetBkColor()) {
            palette.setColor(QPalette::Window, colour_of(control.GetBkColor()));
            widget.setAutoFillBackground(true);
        }
        widget.setPalette(palette);
    }
    apply_text_colour(control, widget);
    set_skin_properties(control, widget, row_parity(control));
    // The program's widget shows the rest itself.
    if (!widgets_[&control].kind.starts_with("custom:"))
        apply_content(control, widget);
    // Shown last: showing polishes a widget, which then reads the properties set above once.
    widget.setVisible(control.IsVisible());
}

void window_view::apply_content(CControlUI& control, QWidget& widget) {
    std::string utf8 = utf8_of(control.GetText());
    QString text = QString::fromStdString(utf8);
    if (auto* line = qobject_cast<QLineEdit*>(&widget)) {
        auto& edit = dynamic_cast<CEditUI&>(control);
        if (line->text() != text)
            line->setText(text);
        line->setPlaceholderText(text_of(edit.GetCueText()));
        line->setMaxLength(edit.GetMaxChar() > 0 ? edit.GetMaxChar() : 32767);
        line->setEchoMode(edit.IsPasswordMode() ? QLineEdit::Password : QLineEdit::Normal);
        line->setReadOnly(edit.IsReadOnly());
        if (edit.IsNumberOnly() && !line->validator())
            line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
    } else if (auto* box = dynamic_cast<text_box*>(&widget)) {
        box->show_state(dynamic_cast<CEditUI&>(control));
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        auto& model = dynamic_cast<CComboUI&>(control);
        QStringList items;
        for (int i = 0; i < model.GetCount(); ++i)
            items << text_of(model.GetItemAt(i)->GetText());
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        if (items != shown) {
            combo->clear();
            combo->addItems(items);
        }
        combo->setCurrentIndex(model.GetCurSel());
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        // A button shows plain text: colour runs in its text keep their words.
        button->setText(has_markup(utf8) ? QString::fromStdString(to_plain_text(utf8)) : text);
        if (auto* option = dynamic_cast<COptionUI*>(&control)) {
            button->setCheckable(true);
            button->setChecked(option->IsSelected());
        }
        QPixmap pixmap = pixmap_of(control);
        if (!pixmap.isNull()) {
            button->setIcon(pixmap);
            button->setIconSize(fitted(pixmap.size(), widget.size()));
        }
    } else if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
        auto& model = dynamic_cast<CProgressUI&>(control);
        bar->setRange(model.GetMinValue(), model.GetMaxValue());
        bar->setValue(model.GetValue());
        auto thickness = control.GetCustomAttribute("thickness");
        if (auto* slim = dynamic_cast<slim_progress*>(bar); slim && !thickness.empty())
            slim->set_thickness(std::atoi(thickness.c_str()));
    } else if (auto* anim = dynamic_cast<movie_label*>(&widget)) {
        const image_info* image = nullptr;
        if (control.GetManager() && !control.GetBkImage().empty())
            image = control.GetManager()->GetImage(control.GetBkImage());
        anim->set_animation(image ? image->bytes : std::string());
        anim->set_playing(dynamic_cast<CGifAnimUI&>(control).IsPlaying());
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        QPixmap pixmap = pixmap_of(control);
        if (!pixmap.isNull()) {
            label->setPixmap(pixmap);
            label->setScaledContents(true);
        } else if (has_markup(utf8)) {
            label->setTextFormat(Qt::RichText);
            label->setText(QString::fromStdString(to_rich_text(utf8)));
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        }
        // A shortened text shows in full when pointed at, unless the layout has its own tip.
        auto* elided = dynamic_cast<elide_label*>(label);
        if (elided && control.GetToolTip().empty()) {
            elided->ensurePolished();
            elided->setToolTip(elided->is_elided() ? text : QString());
        }
    }
}

} // namespace toolkit::qt
