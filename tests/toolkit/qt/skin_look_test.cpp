// The look of the Qt backend: the skin's style sheet, animated images, shortened labels and the
// properties the style sheet picks its rules by. Runs on the offscreen screen that
// qt_backend_test.cpp sets up for the whole program.
#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "toolkit/gif_anim.h"
#include "toolkit/list.h"
#include "toolkit/qt/elide_label.h"
#include "toolkit/qt/skin_style.h"
#include "toolkit/window_impl_base.h"

using namespace toolkit;

namespace {

class shown_gallery : public WindowImplBase {
public:
    shown_gallery() {
        Create(nullptr, "gallery");
        ShowWindow();
        settle();
    }
    ~shown_gallery() override {
        Close(0);
        settle();
    }
    std::string GetWindowClassName() const override { return "LookGallery"; }
    std::string GetSkinFile() override { return "gallery.xml"; }

    template <typename T>
    T* widget(const char* name) {
        for (auto* top : QApplication::topLevelWidgets())
            if (top->objectName() == "LookGallery")
                return top->findChild<T*>(name);
        return nullptr;
    }
    CControlUI* control(const char* name) { return GetPaintManager().FindControl(name); }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(skin_look_test, style_sheet_variables_are_put_into_the_rules) {
    auto style = qt::parse_skin_style("@brand = #2B6DF8;\n@brandlight = #A9C3FC;\n"
                                      "QPushButton { color: @brand; background: @brandlight; }\n"
                                      "QLabel { color: @nothing; }");
    EXPECT_EQ(style.variables.size(), 2u);
    EXPECT_EQ(style.sheet.trimmed(), "QPushButton { color: #2B6DF8; background: #A9C3FC; }\n"
                                     "QLabel { color: @nothing; }");
}

TEST(skin_look_test, the_skin_style_is_applied_with_every_variable_defined) {
    shown_gallery window;
    ASSERT_TRUE(qt::apply_skin_style());
    QString sheet = qApp->styleSheet();
    sheet.remove(
        QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    EXPECT_TRUE(sheet.contains("QPushButton")) << "style.qss of the skin is in force";
    EXPECT_FALSE(sheet.contains('@')) << "a rule names a colour the palette does not define";
}

TEST(skin_look_test, animated_image_plays_while_shown) {
    shown_gallery window;
    auto* label = window.widget<QLabel>("convertingGif");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->accessibleName(), "convertingGif");
    QMovie* movie = label->movie();
    ASSERT_NE(movie, nullptr);
    ASSERT_TRUE(movie->isValid());
    EXPECT_GT(movie->frameCount(), 1);
    QSignalSpy frames(movie, &QMovie::frameChanged);
    ASSERT_TRUE(frames.wait(2000)) << "the frames advance";

    auto* gif = dynamic_cast<CGifAnimUI*>(window.control("convertingGif"));
    gif->StopGif();
    window.settle();
    EXPECT_NE(movie->state(), QMovie::Running);
    gif->PlayGif();
    window.settle();
    EXPECT_EQ(movie->state(), QMovie::Running);
    gif->SetVisible(false);
    window.settle();
    EXPECT_NE(movie->state(), QMovie::Running) << "a hidden animation does not play";
}

TEST(skin_look_test, text_that_does_not_fit_ends_in_an_ellipsis_and_shows_whole_as_tip) {
    shown_gallery window;
    auto* longer = dynamic_cast<qt::elide_label*>(window.widget<QLabel>("fileNameL"));
    auto* shorter = dynamic_cast<qt::elide_label*>(window.widget<QLabel>("fileNameL1"));
    ASSERT_NE(longer, nullptr);
    ASSERT_NE(shorter, nullptr);
    EXPECT_TRUE(longer->shown_text().endsWith(QChar(0x2026))) << longer->shown_text().toStdString();
    EXPECT_LT(longer->fontMetrics().horizontalAdvance(longer->shown_text()),
              longer->contentsRect().width() + 1);
    EXPECT_EQ(longer->toolTip(), longer->text());
    EXPECT_EQ(shorter->shown_text(), shorter->text());
    EXPECT_TRUE(shorter->toolTip().isEmpty());

    // Wider room: the whole text again, and no tip.
    window.control("fileNameL")->SetText("a.pdf");
    window.settle();
    EXPECT_EQ(longer->shown_text(), "a.pdf");
    EXPECT_TRUE(longer->toolTip().isEmpty());
}

TEST(skin_look_test, rows_alternate_and_styles_reach_the_widgets) {
    shown_gallery window;
    auto parity = [&](const char* row) {
        return window.widget<QWidget>(row)->property("skinRow").toString().toStdString();
    };
    EXPECT_EQ(parity("sampleRow"), "even");
    EXPECT_EQ(parity("sampleRow1"), "odd");
    EXPECT_EQ(parity("sampleRow2"), "even");
    auto* list = dynamic_cast<CListUI*>(window.control("galleryList"));
    list->Remove(window.control("sampleRow"));
    window.settle();
    EXPECT_EQ(parity("sampleRow1"), "even") << "the rows below a removed one change places";
    EXPECT_EQ(parity("sampleRow2"), "odd");

    EXPECT_EQ(window.widget<QWidget>("galleryList")->property("skinClass").toString(), "List");
    auto* convert = window.widget<QPushButton>("convertBtn");
    EXPECT_EQ(convert->property("skinStyle").toString(), "primary");
    auto* tab = window.widget<QPushButton>("toWordOpt");
    ASSERT_NE(tab, nullptr) << "an option styled as a tab is a push button";
    EXPECT_TRUE(tab->isCheckable());
    EXPECT_TRUE(tab->isChecked());
    auto* close = window.widget<QPushButton>("closeBtn");
    EXPECT_EQ(close->iconSize(), QSize(10, 10)) << "a glyph keeps its size in a larger button";
}

TEST(skin_look_test, the_line_round_the_window_lets_pointer_events_through) {
    shown_gallery window;
    auto* convert = window.widget<QPushButton>("convertBtn");
    ASSERT_NE(convert, nullptr);
    QWidget* top = convert->window();
    QPoint centre = convert->mapTo(top, convert->rect().center());
    EXPECT_EQ(top->childAt(centre), convert);
    QPoint edge = convert->mapTo(top, QPoint(0, 0)) + QPoint(1, 1);
    EXPECT_EQ(top->childAt(edge), convert);
}
