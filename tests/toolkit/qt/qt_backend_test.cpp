#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/text.h"
#include "toolkit/button.h"
#include "toolkit/common_dlg.h"
#include "toolkit/edit.h"
#include "toolkit/qt/qt_backend.h"
#include "toolkit/qt/widget_factory.h"
#include "toolkit/recorder.h"
#include "toolkit/shell_dialogs.h"
#include "toolkit/skin_archive.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

using namespace toolkit;
using strings = std::vector<std::string>;

namespace {

// One screen for the whole test program, on Qt's offscreen platform.
class screen_environment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        screen_ = std::make_unique<qt::screen>(argc_, argv_);
        CPaintManagerUI::SetResourcePath("");
        CPaintManagerUI::SetResourceArchive(packed_skin());
    }
    void TearDown() override {
        CPaintManagerUI::SetResourceArchive(nullptr);
        screen_.reset();
        ui_loop::instance().reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "toolkit_qt";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<qt::screen> screen_;
};

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new screen_environment);

// A window of one layout of the skin that records its notifications.
class layout_window : public WindowImplBase {
public:
    layout_window(std::string class_name, std::string skin_file)
        : class_name_(std::move(class_name)), skin_file_(std::move(skin_file)) {}
    std::string GetWindowClassName() const override { return class_name_; }
    std::string GetSkinFile() override { return skin_file_; }
    void Notify(TNotifyUI& msg) override { rec.Notify(msg); }
    toolkit_test::recorder rec;

private:
    std::string class_name_;
    std::string skin_file_;
};

class gallery : public layout_window {
public:
    gallery() : layout_window("Gallery", "gallery.xml") {}
};

template <typename T>
T* widget(const char* name, const char* window_class = "Gallery") {
    for (auto* top : QApplication::topLevelWidgets())
        if (top->objectName() == window_class)
            return top->findChild<T*>(name);
    return nullptr;
}

void process_events() {
    // Posted toolkit work and widget updates are queued Qt events.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(qt_backend_test, controls_become_widgets_named_after_them) {
    gallery window;
    ASSERT_TRUE(window.Create(nullptr, "gallery"));
    window.ShowWindow();
    process_events();
    EXPECT_EQ(window.rec.seen, strings{"galleryV:windowinit"});
    auto* convert = widget<QPushButton>("convertBtn");
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->accessibleName(), "convertBtn");
    EXPECT_EQ(convert->text(), QString::fromUtf8("开始转换"));
    const rect& pos = window.GetPaintManager().FindControl("convertBtn")->GetPos();
    QPoint at = convert->mapTo(convert->window(), QPoint(0, 0));
    EXPECT_EQ(at, QPoint(pos.left, pos.top)) << "placed where the toolkit's layout says";
    EXPECT_EQ(convert->width(), pos.width());
    ASSERT_NE(widget<QProgressBar>("progressL"), nullptr);
    EXPECT_EQ(widget<QProgressBar>("progressL")->value(), 45);

    // A change of the model shows on the screen.
    window.GetPaintManager().FindControl("convertBtn")->SetVisible(false);
    process_events();
    EXPECT_FALSE(convert->isVisible());
    window.Close(0);
    process_events();
}

TEST(qt_backend_test, user_input_reaches_the_toolkit_as_notifications) {
    gallery window;
    ASSERT_TRUE(window.Create(nullptr, "gallery"));
    window.ShowWindow();
    process_events();
    window.rec.seen.clear();

    widget<QPushButton>("convertBtn")->click();
    auto* excel = widget<QAbstractButton>("toExcelOpt");
    ASSERT_NE(excel, nullptr);
    excel->click();
    process_events();
    EXPECT_TRUE(
        dynamic_cast<COptionUI*>(window.GetPaintManager().FindControl("toExcelOpt"))->IsSelected());
    EXPECT_FALSE(widget<QAbstractButton>("toWordOpt")->isChecked()) << "the group";

    auto* pages = widget<QLineEdit>("pageOfSplitEdt");
    ASSERT_NE(pages, nullptr);
    pages->setFocus();
    pages->end(false);
    QTest::keyClicks(pages, "2x3");
    process_events();
    EXPECT_EQ(window.GetPaintManager().FindControl("pageOfSplitEdt")->GetText(), "123");
    EXPECT_EQ(window.rec.seen,
              (strings{"convertBtn:click", "toExcelOpt:click", "toExcelOpt:selectchanged",
                       "pageOfSplitEdt:textchanged", "pageOfSplitEdt:textchanged"}));
    window.Close(0);
    process_events();
}

TEST(qt_backend_test, a_multi_line_box_takes_line_breaks_and_shows_the_programs_text) {
    layout_window window("FeedbackDlg", "dlg/FeedbackDlg.xml");
    ASSERT_TRUE(window.Create(nullptr, "feedback"));
    window.ShowWindow();
    process_events();
    window.rec.seen.clear();
    auto* box = widget<QPlainTextEdit>("contentEdt", "FeedbackDlg");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "c");
    process_events();
    auto* content = dynamic_cast<CEditUI*>(window.GetPaintManager().FindControl("contentEdt"));
    EXPECT_EQ(content->GetText(), "ab\nc");
    EXPECT_EQ(content->GetCaret(), 4u);
    EXPECT_EQ(window.rec.seen, strings(4, "contentEdt:textchanged"));

    window.rec.seen.clear();
    content->SetText("\xD2\xE2\xBC\xFB"); // "意见", put in by the program
    process_events();
    EXPECT_EQ(box->toPlainText(), QString::fromUtf8("意见"));
    EXPECT_TRUE(window.rec.seen.empty()) << "the program's own change is not the user's";
    window.Close(0);
    process_events();
}

// A character drawn as the program draws label text, on white.
QImage rendered(char32_t character) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUcs4(&character, 1));
    return image;
}

TEST(qt_backend_test, chinese_text_renders_as_glyphs_not_boxes) {
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    // Without a Chinese font every character comes out as the same missing-glyph box.
    const QImage zhong = rendered(U'\u4E2D'); // 中
    const QImage guo = rendered(U'\u56FD');   // 国
    const QImage wen = rendered(U'\u6587');   // 文
    EXPECT_NE(zhong, rendered(U' ')) << "nothing drawn";
    EXPECT_NE(zhong, guo);
    EXPECT_NE(guo, wen);
    EXPECT_NE(zhong, rendered(U'\U0010FFFD')) << "drawn like a character no font has";
}

TEST(qt_backend_test, program_classes_get_the_widgets_their_factory_makes) {
    struct web_view : CControlUI {
        std::string GetClass() const override { return "WkeWebkitUI"; }
    };
    struct login : WindowImplBase {
        std::string GetWindowClassName() const override { return "LoginDlg"; }
        std::string GetSkinFile() override { return "login.xml"; }
        std::unique_ptr<CControlUI> CreateControl(std::string_view name) override {
            return name == "WebView" ? std::make_unique<web_view>() : nullptr;
        }
    };
    static const std::string layout = R"(<Window size="300,200"><VerticalLayout>
        <WebView name="loginWB"/></VerticalLayout></Window>)";
    auto archive = std::make_shared<skin_archive>();
    archive->add("login.xml", layout);
    CPaintManagerUI::SetResourceArchive(archive);
    qt::register_widget_factory("WkeWebkitUI", [](CControlUI&, QWidget* parent) {
        return new QLineEdit(parent); // any widget of the program's choice
    });
    login dialog;
    ASSERT_TRUE(dialog.Create(nullptr, "login"));
    dialog.ShowWindow();
    process_events();
    CPaintManagerUI::SetResourceArchive(packed_skin());
    QWidget* made = nullptr;
    for (auto* top : QApplication::topLevelWidgets())
        if (top->objectName() == "LoginDlg")
            made = top->findChild<QLineEdit*>("loginWB");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->size(), QSize(300, 200));
    dialog.Close(0);
    process_events();
}

namespace {

QPushButton* button_of(const char* window_class, const char* name) {
    for (auto* top : QApplication::topLevelWidgets())
        if (top->objectName() == window_class && top->isVisible())
            if (auto* button = top->findChild<QPushButton*>(name))
                return button;
    return nullptr;
}

} // namespace

TEST(qt_backend_test, modal_dialog_asked_for_on_a_worker_runs_in_the_qt_loop) {
    std::atomic<int> result = -1;
    std::thread worker([&] {
        CCommonDlg dlg(nullptr, "dlg/hintDlg.xml", [](CCommonDlg& d, TNotifyUI& msg) {
            if (msg.type == "windowinit") // the user presses the button once it shows
                post_to_ui([] { button_of("CCommonDlg", "confirmBtn")->click(); });
            else if (msg.type == "click" && msg.sender->GetName() == "confirmBtn")
                d.Close(1);
        });
        result = dlg.get_result();
        post_to_ui([] {}); // wakes the loop below
    });
    ui_loop::instance().run([&] { return result != -1; });
    worker.join();
    EXPECT_EQ(result, 1);
}

TEST(qt_backend_test, dropped_files_and_the_clipboard) {
    struct drop_target : gallery {
        long HandleCustomMessage(const window_message& msg, bool& handled) override {
            if (msg.id == WM_DROPFILES)
                dropped = msg.files;
            handled = false;
            return 0;
        }
        std::vector<std::filesystem::path> dropped;
    };
    drop_target window;
    ASSERT_TRUE(window.Create(nullptr, "gallery"));
    window.ShowWindow();
    process_events();
    QWidget* top = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Gallery")
            top = w;
    ASSERT_NE(top, nullptr);
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(QString::fromUtf8("/tmp/甲.pdf")), QUrl::fromLocalFile("/tmp/b.pdf")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &drop);
    process_events();
    EXPECT_EQ(window.dropped, (std::vector<std::filesystem::path>{"/tmp/甲.pdf", "/tmp/b.pdf"}));

    utility::copy_to_clipboard(&window, utility::utf8_to_gbk("编号 12345"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("编号 12345"));
    window.Close(0);
    process_events();
}
