// The shape of the program's main window: pages made by the window's builder callback build
// their own content when they join the window, and receive the window's notifications.
#include <gtest/gtest.h>

#include "skin_fixture.h"
#include "toolkit/button.h"
#include "toolkit/container.h"
#include "toolkit/window_impl_base.h"

using namespace toolkit;
using strings = std::vector<std::string>;

namespace {

class page : public CContainerUI, public INotifyUI {
public:
    explicit page(strings& log) : log_(log) {}
    ~page() override {
        if (GetManager())
            GetManager()->RemoveNotifier(this);
    }
    void DoInit() override {
        CDialogBuilder builder;
        Add(builder.Create("page.xml", nullptr, nullptr));
        GetManager()->AddNotifier(this);
        log_.push_back("page built");
    }
    void Notify(TNotifyUI& msg) override {
        if (msg.type == "windowinit")
            log_.push_back(std::string("page windowinit, button found: ") +
                           (GetManager()->FindControl("addFileBtn") ? "yes" : "no"));
        else if (msg.type == "click" && msg.sender->GetName() == "addFileBtn") {
            // The top-left-corner rule: act only when the sender is the control found there.
            auto* found = GetManager()->FindControl(msg.sender->GetPos().top_left());
            log_.push_back(found == msg.sender ? "page click" : "page click ignored");
        }
    }

private:
    strings& log_;
};

class main_window : public WindowImplBase {
public:
    std::string GetWindowClassName() const override { return "MainWindow"; }
    std::string GetSkinFile() override { return "MainWindow.xml"; }
    std::unique_ptr<CControlUI> CreateControl(std::string_view name) override {
        if (name == "PDFToOtherTab")
            return std::make_unique<page>(log);
        return nullptr;
    }
    void InitWindow() override { log.push_back("InitWindow"); }
    void Notify(TNotifyUI& msg) override { log.push_back("window " + msg.type); }
    strings log;
};

} // namespace

class page_test : public toolkit_test::skin_test {};

TEST_F(page_test, pages_build_their_content_and_share_the_window_notifications) {
    layout("MainWindow.xml", R"(<Window size="800,600"><TabLayout name="mainTabs">
        <PDFToOtherTab name="mainTab1"/></TabLayout></Window>)");
    layout("page.xml", R"(<VerticalLayout><Button name="addFileBtn" height="30"/>
        <Button name="cover" float="true" pos="0,0,10,10"/></VerticalLayout>)");
    main_window w;
    ASSERT_TRUE(w.Create(nullptr, ""));
    w.ShowWindow();
    driver_.pump();
    driver_.click("addFileBtn");
    EXPECT_EQ(w.log, (strings{"page built", "InitWindow", "window windowinit",
                              "page windowinit, button found: yes", "window click",
                              "page click ignored"}));
    w.GetPaintManager().FindControl("cover")->SetVisible(false);
    driver_.click("addFileBtn");
    EXPECT_EQ(w.log.back(), "page click");
}
