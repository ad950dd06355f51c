/*
 * Tests for windows, modal dialogs, menus and window messages built from layout files. The fixture
 * writes these files into a temporary skin folder. The test_window class records what the toolkit
 * calls on it: InitWindow, notifications as "name:type", custom messages and the final message.
 * Each modal dialog is answered by a callback registered with driver_.answer for its skin file,
 * which clicks inside it. The hint helper turns that click into a result code. A dialog that is
 * never answered, or is asked for over a minimised parent, returns 0.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "recorder.h"
#include "skin_fixture.h"
#include "toolkit/button.h"
#include "toolkit/common_dlg.h"
#include "toolkit/menu.h"
#include "toolkit/ui_loop.h"
#include "toolkit/window_impl_base.h"

using namespace toolkit;
using strings = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

const char* kMain = R"(<Window size="1024,720" caption="0,0,0,65"><VerticalLayout>
  <HorizontalLayout height="65"><Button name="menuBtn" width="30"/><Button name="minBtn" width="30"/>
    <Button name="closeBtn" width="30"/></HorizontalLayout>
  <Button name="okBtn"/></VerticalLayout></Window>)";

const char* kHint = R"(<Window size="300,150"><VerticalLayout><Label name="msgLa"/>
  <Button name="confirmBtn"/><Button name="closeBtn"/></VerticalLayout></Window>)";

const char* kMenu =
    R"(<Window size="155,60"><Menu><MenuElement name="about" height="30" text="关于我们"/>
  <MenuElement name="feedback" height="30"/></Menu></Window>)";

// A window that records what the toolkit calls on it.
class test_window : public WindowImplBase {
public:
    explicit test_window(std::string skin = "main.xml") : skin_(std::move(skin)) {}
    std::string GetWindowClassName() const override { return "MainWindow"; }
    std::string GetSkinFile() override { return skin_; }
    void InitWindow() override { calls.push_back("InitWindow"); }
    void Notify(TNotifyUI& msg) override {
        calls.push_back((msg.sender ? msg.sender->GetName() : "") + ":" + msg.type);
        if (on_notify)
            on_notify(msg);
    }
    // Only a non-client double click counts as handled. Every other message goes on to default
    // handling, so the SC_CLOSE sent in the messages test closes the window.
    long HandleCustomMessage(const window_message& msg, bool& handled) override {
        messages.push_back(msg);
        handled = msg.id == WM_NCLBUTTONDBLCLK;
        return 0;
    }
    // The final_flag lets a test see this call even after a subclass has deleted the window, when
    // calls is gone with it.
    void OnFinalMessage() override {
        calls.push_back("OnFinalMessage");
        if (final_flag)
            *final_flag = true;
    }
    std::vector<std::string> calls;
    std::vector<window_message> messages;
    std::function<void(TNotifyUI&)> on_notify;
    bool* final_flag = nullptr;

private:
    std::string skin_;
};

} // namespace

class window_test : public toolkit_test::skin_test {
protected:
    // The base fixture has already pointed the resource path at the temporary skin folder, so
    // these relative names resolve there.
    window_test() {
        layout("main.xml", kMain);
        layout("dlg/hintDlg.xml", kHint);
        layout("MainMenu.xml", kMenu);
    }
    // The hint dialog of the program: confirm and close both close with 1.
    static int hint(WindowImplBase* parent) {
        CCommonDlg dlg(parent, "dlg/hintDlg.xml", [](CCommonDlg& d, TNotifyUI& msg) {
            if (msg.type == "windowinit")
                d.GetPaintManager().FindControl("msgLa")->SetText("hello");
            if (msg.type == "click")
                d.Close(msg.sender->GetName() == "confirmBtn" ? 1 : 2);
        });
        return dlg.get_result();
    }
};

// Create runs InitWindow at once, but windowinit comes only when the loop is pumped. It arrives
// once, even though the window is shown, hidden and shown again.
TEST_F(window_test, window_is_built_initialised_then_told_windowinit_once) {
    test_window w;
    ASSERT_TRUE(w.Create(nullptr, "TessalPDF"));
    EXPECT_EQ(w.calls, strings{"InitWindow"});
    EXPECT_EQ(w.GetWindowRect().width(), 1024);
    w.ShowWindow(true);
    w.ShowWindow(false);
    w.ShowWindow(true);
    driver_.pump();
    EXPECT_EQ(w.calls, (strings{"InitWindow", ":windowinit"}));

    // A skin file that does not exist makes Create fail and leaves no window behind.
    test_window broken("nothing.xml");
    EXPECT_FALSE(broken.Create(nullptr, ""));
    EXPECT_FALSE(broken.IsWindow());
}

TEST_F(window_test, modal_dialog_returns_the_code_its_answer_closed_it_with) {
    test_window main;
    ASSERT_TRUE(main.Create(nullptr, ""));
    main.ShowWindow();
    std::string text_seen;
    driver_.answer("dlg/hintDlg.xml", [&](WindowImplBase& dlg) {
        text_seen = driver_.find(dlg, "msgLa")->GetText(); // after its windowinit
        driver_.click(dlg, "confirmBtn");
    });
    EXPECT_EQ(hint(&main), 1);
    EXPECT_EQ(text_seen, "hello");
    driver_.answer_click("dlg/hintDlg.xml", "closeBtn");
    EXPECT_EQ(hint(&main), 2);
    EXPECT_EQ(driver_.dialogs_shown(), (strings{"dlg/hintDlg.xml", "dlg/hintDlg.xml"}));
    EXPECT_EQ(driver_.find_window("dlg/hintDlg.xml"), nullptr) << "closed dialogs are gone";
}

TEST_F(window_test, dialogs_without_answer_or_over_a_minimised_parent_give_0) {
    test_window main;
    ASSERT_TRUE(main.Create(nullptr, ""));
    main.ShowWindow();
    // No answer is registered, so the dialog gets 0 and its skin file is listed as unanswered.
    EXPECT_EQ(hint(&main), 0);
    EXPECT_EQ(driver_.unanswered(), strings{"dlg/hintDlg.xml"});

    driver_.answer_click("dlg/hintDlg.xml", "confirmBtn");
    window_message minimise;
    minimise.id = WM_SYSCOMMAND;
    minimise.wparam = SC_MINIMIZE;
    main.SendMessage(minimise);
    ASSERT_TRUE(main.IsMinimized());
    // An answer is registered this time, but the parent is minimised, so the dialog is never shown
    // and the result is still 0.
    EXPECT_EQ(hint(&main), 0);
    EXPECT_EQ(driver_.dialogs_shown().size(), 1u) << "not shown at all";
}

TEST_F(window_test, modal_dialog_asked_for_on_another_thread_runs_on_the_ui_thread) {
    test_window main;
    ASSERT_TRUE(main.Create(nullptr, ""));
    main.ShowWindow();
    std::thread::id ran_on;
    driver_.answer("dlg/hintDlg.xml", [&](WindowImplBase& dlg) {
        ran_on = std::this_thread::get_id();
        driver_.click(dlg, "confirmBtn");
    });
    std::atomic<int> result = -1;
    // The worker asks for the dialog, but the answer callback runs on this thread, which owns the
    // driver. The pump stops once the dialog has been shown.
    std::thread worker([&] { result = hint(&main); });
    EXPECT_TRUE(driver_.pump_until([&] { return !driver_.dialogs_shown().empty(); }));
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(window_test, dialog_waiting_on_another_thread_gets_0_when_the_loop_goes_away) {
    std::atomic<int> result = -1;
    std::thread worker([&] { result = hint(nullptr); });
    // Wait until the request is queued, then drop it as a shutting-down loop does.
    auto& loop = ui_loop::instance();
    // The loop waits one second at a time until the worker's request is queued, and wait_for_work
    // returns true. Reset then drops the request, which must release the waiting worker with 0.
    while (!loop.wait_for_work(loop.now() + 1s)) {
    }
    loop.reset();
    worker.join();
    EXPECT_EQ(result, 0);
}

TEST_F(window_test, close_from_a_handler_ends_the_modal_loop_then_final_message) {
    // The main window deletes itself in its final message, as the program's does.
    struct self_deleting : test_window {
        void OnFinalMessage() override {
            test_window::OnFinalMessage();
            delete this;
        }
    };
    // The window is made with new, because its OnFinalMessage deletes it. The final_flag therefore
    // reports to a local variable that outlives the window.
    auto* main = new self_deleting;
    ASSERT_TRUE(main->Create(nullptr, ""));
    bool final_called = false;
    main->final_flag = &final_called;
    main->on_notify = [main](TNotifyUI& msg) {
        if (msg.type == "click" && msg.sender->GetName() == "okBtn") {
            main->Close(5);
            // The window lives on until control returns to the loop.
            main->GetPaintManager().FindControl("okBtn")->SetText("still alive");
        }
    };
    // The answer is keyed by the main window's own skin file, so it drives the modal loop of main
    // itself.
    driver_.answer("main.xml", [&](WindowImplBase& w) { driver_.click(w, "okBtn"); });
    EXPECT_EQ(main->ShowModal(), 5);
    EXPECT_TRUE(final_called);
    EXPECT_TRUE(WindowImplBase::AllWindows().empty());
}

TEST_F(window_test, window_messages_reach_the_handlers) {
    test_window main;
    ASSERT_TRUE(main.Create(nullptr, ""));
    main.ShowWindow();
    ASSERT_TRUE(main.SetTimer(0, 300));
    // The timer is due at 300 ms, so no WM_TIMER arrives at 299 ms. Exactly one arrives at 300 ms,
    // with the timer id 0 in wparam.
    driver_.advance(299ms);
    EXPECT_TRUE(main.messages.empty());
    driver_.advance(1ms);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0].id, WM_TIMER);
    EXPECT_EQ(main.messages[0].wparam, 0u);
    main.KillTimer(0);
    driver_.advance(1s);
    EXPECT_EQ(main.messages.size(), 1u);

    ASSERT_TRUE(driver_.drop_files(main, {"/tmp/a.pdf", "/tmp/b.pdf"}));
    EXPECT_EQ(main.messages.back().id, WM_DROPFILES);
    EXPECT_EQ(main.messages.back().files,
              (std::vector<std::filesystem::path>{"/tmp/a.pdf", "/tmp/b.pdf"}));

    window_message dblclk;
    dblclk.id = WM_NCLBUTTONDBLCLK;
    // The double click is taken by HandleCustomMessage, but SC_CLOSE is not taken. It falls to
    // default handling, and the window is gone after the pump.
    main.SendMessage(dblclk);
    window_message close;
    close.id = WM_SYSCOMMAND;
    close.wparam = SC_CLOSE;
    main.SendMessage(close);
    driver_.pump();
    EXPECT_FALSE(main.IsWindow()) << "SC_CLOSE is handled by default";
}

TEST_F(window_test, menu_posts_the_picked_item_to_its_owner_and_closes) {
    test_window main;
    ASSERT_TRUE(main.Create(nullptr, ""));
    main.ShowWindow();
    auto menu = CMenuWnd::Show(&main, "MainMenu.xml", main.ClientToScreen({-50, 90}));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsVisible());
    // The click names only the control, so the driver looks for "about" in whichever window holds
    // it, here the menu.
    ASSERT_TRUE(driver_.click("about"));
    EXPECT_FALSE(menu->IsWindow());
    ASSERT_FALSE(main.messages.empty());
    // The owner gets WM_MENUCOMMAND carrying the name of the picked item as its text.
    EXPECT_EQ(main.messages.back().id, WM_MENUCOMMAND);
    EXPECT_EQ(main.messages.back().text, "about");
    menu.reset();
}

TEST_F(window_test, owned_windows_close_with_their_owner) {
    test_window main;
    ASSERT_TRUE(main.Create(nullptr, ""));
    main.ShowWindow();
    auto menu = CMenuWnd::Show(&main, "MainMenu.xml", {0, 0});
    main.Close(0);
    // The owned menu closes together with main once the pump has run the close.
    driver_.pump();
    EXPECT_FALSE(menu->IsWindow());
    EXPECT_FALSE(main.IsWindow());
}

TEST_F(window_test, a_built_in_control_can_be_watched_for_the_pointer) {
    layout("UserInfoWindow.xml", R"(<Window size="345,203"><VerticalLayout>
        <VerticalLayout name="userInfoV" height="150"><Button name="userIdBtn" height="30"/>
        </VerticalLayout></VerticalLayout></Window>)");
    test_window panel("UserInfoWindow.xml");
    ASSERT_TRUE(panel.Create(nullptr, ""));
    panel.ShowWindow();
    // The handler reads the watched container's own enter and leave events.
    std::vector<int> sent; // what the panel tells the main window: 0 entered, 1 left
    panel.GetPaintManager().FindControl("userInfoV")->SetEventHandler([&](TEventUI& e) {
        if (e.type == event_type::mouse_enter)
            sent.push_back(0);
        else if (e.type == event_type::mouse_leave)
            sent.push_back(1);
    });
    driver_.move_pointer(panel, {10, 10});
    // Hovering the child button stays inside userInfoV, so no leave is sent.
    driver_.hover(panel, "userIdBtn"); // a child: still inside the panel
    // userInfoV is 150 high at the top of the window, so y=180 lies below it and sends a leave;
    // moving back to (20,20) enters again. Leaving the window sends the last leave, giving 0, 1,
    // 0, 1.
    driver_.move_pointer(panel, {10, 180});
    driver_.move_pointer(panel, {20, 20});
    driver_.leave(panel);
    EXPECT_EQ(sent, (std::vector<int>{0, 1, 0, 1}));
}
