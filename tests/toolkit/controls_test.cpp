#include <gtest/gtest.h>

#include "recorder.h"
#include "toolkit/button.h"
#include "toolkit/combo.h"
#include "toolkit/container.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/edit.h"
#include "toolkit/headless_driver.h"
#include "toolkit/list.h"
#include "toolkit/paint_manager.h"

using namespace toolkit;
using toolkit_test::recorder;
using strings = std::vector<std::string>;

namespace {

class controls_test : public ::testing::Test {
protected:
    void build(const char* xml) {
        CDialogBuilder builder;
        ASSERT_TRUE(pm.AttachDialog(builder.CreateFromText(xml, nullptr, &pm)));
        pm.AddNotifier(&rec);
    }
    template <typename T>
    T* get(const char* name) {
        return dynamic_cast<T*>(pm.FindControl(name));
    }

    headless_driver driver;
    CPaintManagerUI pm;
    recorder rec;
};

const char* kOptions = R"(<Window size="300,100"><HorizontalLayout>
    <Option name="wordRo" group="target" selected="true"/><Option name="excelRo" group="target"/>
    <Option name="pptRo" group="target"/><Option name="ocrRo"/><CheckBox name="selectAll"/>
    <Option name="otherGroupRo" group="mode" selected="true"/></HorizontalLayout></Window>)";

} // namespace

TEST_F(controls_test, grouped_option_click_selects_it_and_only_it_notifies) {
    build(kOptions);
    bool state_at_click = true;
    rec.react = [&](TNotifyUI& msg) {
        if (msg.type == "click")
            state_at_click = get<COptionUI>("excelRo")->IsSelected();
    };
    ASSERT_TRUE(driver.click(get<COptionUI>("excelRo")));
    EXPECT_EQ(rec.seen, (strings{"excelRo:click", "excelRo:selectchanged"}));
    EXPECT_FALSE(state_at_click) << "the click is seen before the state changes";
    EXPECT_TRUE(get<COptionUI>("excelRo")->IsSelected());
    EXPECT_FALSE(get<COptionUI>("wordRo")->IsSelected());
    EXPECT_TRUE(get<COptionUI>("otherGroupRo")->IsSelected()) << "other groups keep theirs";

    rec.seen.clear();
    driver.click(get<COptionUI>("excelRo"));
    EXPECT_EQ(rec.seen, strings{"excelRo:click"}) << "a selected radio stays selected";
}

TEST_F(controls_test, ungrouped_option_and_check_box_toggle) {
    build(kOptions);
    driver.click(get<COptionUI>("ocrRo"));
    driver.click(get<CCheckBoxUI>("selectAll"));
    EXPECT_TRUE(get<COptionUI>("ocrRo")->IsSelected());
    EXPECT_TRUE(get<CCheckBoxUI>("selectAll")->GetCheck());
    driver.click(get<COptionUI>("ocrRo"));
    EXPECT_FALSE(get<COptionUI>("ocrRo")->IsSelected());
    EXPECT_EQ(rec.seen, (strings{"ocrRo:click", "ocrRo:selectchanged", "selectAll:click",
                                 "selectAll:selectchanged", "ocrRo:click", "ocrRo:selectchanged"}));
}

TEST_F(controls_test, selecting_with_and_without_notification) {
    build(kOptions);
    auto* all = get<CCheckBoxUI>("selectAll");
    all->SetCheck(true, false);
    EXPECT_TRUE(all->GetCheck());
    EXPECT_TRUE(rec.seen.empty());
    all->SetCheck(true);
    EXPECT_TRUE(rec.seen.empty()) << "no change, no notification";
    all->SetCheck(false);
    EXPECT_EQ(rec.seen, strings{"selectAll:selectchanged"});

    rec.seen.clear();
    get<COptionUI>("pptRo")->Selected(true);
    EXPECT_EQ(rec.seen, strings{"pptRo:selectchanged"});
    EXPECT_FALSE(get<COptionUI>("wordRo")->IsSelected());
}

TEST_F(controls_test, hidden_or_disabled_controls_cannot_be_clicked) {
    build(kOptions);
    get<COptionUI>("ocrRo")->SetEnabled(false);
    get<CControlUI>("selectAll")->GetParent()->SetVisible(false);
    EXPECT_FALSE(driver.click(get<COptionUI>("ocrRo")));
    EXPECT_FALSE(driver.click(get<CCheckBoxUI>("selectAll")));
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(controls_test, typing_honours_digits_only_and_the_length_limit) {
    build(R"(<Window><VerticalLayout><Edit name="pagesEdt" numberonly="true" maxchar="4" text="1"/>
        <Edit name="nameEdt" maxchar="3"/></VerticalLayout></Window>)");
    driver.type(get<CEditUI>("pagesEdt"), "2x34567");
    EXPECT_EQ(get<CEditUI>("pagesEdt")->GetText(), "1234");
    EXPECT_EQ(rec.seen.size(), 3u) << "one textchanged per accepted character";
    // A GBK character counts once against the limit.
    driver.type(get<CEditUI>("nameEdt"), "\xD6\xD0"
                                         "a\xCE\xC4"
                                         "b");
    EXPECT_EQ(get<CEditUI>("nameEdt")->GetText(), "\xD6\xD0"
                                                  "a\xCE\xC4");
}

TEST_F(controls_test, only_a_multi_line_box_takes_line_breaks) {
    build(R"(<Window><VerticalLayout><Edit name="contentEdt" multiline="true" maxchar="5"/>
        <Edit name="qqEdt"/></VerticalLayout></Window>)");
    driver.type(get<CEditUI>("contentEdt"), "a\r\nb\nc\nd");
    EXPECT_EQ(get<CEditUI>("contentEdt")->GetText(), "a\nb\nc") << "a break counts as a character";
    driver.type(get<CEditUI>("qqEdt"), "12\r\n3");
    EXPECT_EQ(get<CEditUI>("qqEdt")->GetText(), "123");
}

TEST_F(controls_test, text_put_back_by_a_handler_and_caret_moved_to_the_end) {
    build(R"(<Window><Edit name="qualityEdt"/></Window>)");
    auto* edit = get<CEditUI>("qualityEdt");
    // The handler of the quality box: keep digits only by dropping the last byte.
    rec.react = [&](TNotifyUI&) {
        std::string text = edit->GetText();
        if (!text.empty() && (text.back() < '0' || text.back() > '9')) {
            text.pop_back();
            edit->SetText(text);
            edit->SetCaretToEnd();
        }
    };
    driver.type(edit, "4a5");
    EXPECT_EQ(edit->GetText(), "45");
    // Without moving the caret, text set by the program leaves it at the start.
    rec.react = nullptr;
    edit->SetText("12");
    edit->Type("3");
    EXPECT_EQ(edit->GetText(), "312");
}

TEST_F(controls_test, combo_sends_itemselect_with_new_and_old_index) {
    build(R"(<Window><Combo name="formatCb"><ListLabelElement text="DOCX"/>
        <ListLabelElement text="DOC"/></Combo></Window>)");
    auto* combo = get<CComboUI>("formatCb");
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetText(), "DOCX");
    ASSERT_TRUE(driver.select_item(combo, 1));
    EXPECT_EQ(rec.seen, (strings{"formatCb:dropdown", "formatCb:itemselect"}));
    EXPECT_EQ(rec.last.wparam, 1u);
    EXPECT_EQ(rec.last.lparam, 0);
    EXPECT_EQ(combo->GetText(), "DOC");
    EXPECT_FALSE(driver.select_item(combo, 2));
}

TEST_F(controls_test, tab_layout_shows_only_the_selected_page) {
    build(R"(<Window><TabLayout name="miscTabs" selectedid="1"><Control name="p0"/>
        <Control name="p1"/><Control name="p2"/></TabLayout></Window>)");
    auto* tabs = get<CTabLayoutUI>("miscTabs");
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(get<CControlUI>("p0")->IsVisible());
    EXPECT_TRUE(get<CControlUI>("p1")->IsVisible());
    tabs->SelectItem(2);
    EXPECT_EQ(rec.seen, strings{"miscTabs:tabselect"});
    EXPECT_EQ(rec.last.wparam, 2u);
    EXPECT_EQ(rec.last.lparam, 1);
    EXPECT_TRUE(get<CControlUI>("p2")->IsVisible());
    EXPECT_FALSE(get<CControlUI>("p1")->IsVisible());
    tabs->SelectItem(0, false);
    EXPECT_EQ(rec.seen.size(), 1u);
    EXPECT_FALSE(tabs->SelectItem(3));
}

TEST_F(controls_test, list_rows_move_and_can_be_removed_by_their_own_click) {
    build(R"(<Window size="400,300"><List name="jobs"><ListHeader height="20"/></List></Window>)");
    auto* list = get<CListUI>("jobs");
    CDialogBuilder rows;
    const char* row =
        R"(<ListContainerElement height="45"><Button name="delBtnL"/></ListContainerElement>)";
    std::vector<CControlUI*> made;
    for (int i = 0; i < 3; ++i) {
        auto r = i == 0 ? rows.CreateFromText(row) : rows.Create();
        CPaintManagerUI::FindSubControlByName(r.get(), "delBtnL")->SetTag(i);
        made.push_back(list->Add(std::move(r)));
    }
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_TRUE(list->SetItemIndex(made[1], 2));
    EXPECT_EQ(list->GetItemAt(2), made[1]);
    EXPECT_EQ(list->GetItemIndex(made[2]), 1);
    pm.UpdateLayout();
    EXPECT_EQ(made[0]->GetPos().top, 20) << "rows start below the header";
    EXPECT_EQ(made[2]->GetPos().top, 65);

    // The delete button removes its own row while its click is being delivered; a second
    // notifier still gets the click, and a notification posted for the row is dropped.
    recorder second;
    rec.react = [&](TNotifyUI& msg) {
        pm.SendNotify(msg.sender, "later", 0, 0, true);
        auto* row_of_sender = msg.sender->GetParent();
        list->Remove(row_of_sender);
    };
    pm.AddNotifier(&second);
    auto* button = CPaintManagerUI::FindSubControlByName(made[1], "delBtnL");
    ASSERT_TRUE(driver.click(button));
    EXPECT_EQ(second.seen, strings{"delBtnL:click"});
    EXPECT_EQ(rec.seen, strings{"delBtnL:click"}) << "the posted one went with its row";
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetItemIndex(made[1]), -1);
}

TEST_F(controls_test, rows_below_the_visible_area_are_scrolled_to_before_a_click) {
    build(R"(<Window size="400,200"><List name="jobs"><ListHeader height="20"/></List></Window>)");
    auto* list = get<CListUI>("jobs");
    CDialogBuilder rows;
    const char* row =
        R"(<ListContainerElement height="45"><Button name="startBtnL"/></ListContainerElement>)";
    for (int i = 0; i < 10; ++i)
        list->Add(i == 0 ? rows.CreateFromText(row) : rows.Create());
    auto* last = CPaintManagerUI::FindSubControlByName(list->GetItemAt(9), "startBtnL");
    pm.UpdateLayout();
    EXPECT_NE(pm.FindControl(last->GetPos().top_left()), last) << "out of view";
    // The tab's rule for clicks holds once the driver has scrolled the row into view.
    bool accepted = false;
    rec.react = [&](TNotifyUI& msg) {
        accepted = pm.FindControl(msg.sender->GetPos().top_left()) == msg.sender;
    };
    ASSERT_TRUE(driver.click(last));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(list->GetScrollPos(), 10 * 45 - 180);
    EXPECT_EQ(last->GetPos().bottom, 200);

    list->SetScrollPos(100000); // clamped when laid out
    pm.UpdateLayout();
    EXPECT_EQ(list->GetScrollPos(), 270);
    list->RemoveAll();
    pm.UpdateLayout();
    EXPECT_EQ(list->GetScrollPos(), 0);
}
