#include <gtest/gtest.h>

#include "foundation/text.h"
#include "skin_fixture.h"
#include "toolkit/button.h"
#include "toolkit/container.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/edit.h"
#include "toolkit/list.h"
#include "toolkit/progress.h"

using namespace toolkit;

namespace {

// The program's own list class, made through the callback.
class job_list : public CListUI {
public:
    std::string GetClass() const override { return "JobList"; }
};

class callback : public IDialogBuilderCallback {
public:
    std::unique_ptr<CControlUI> CreateControl(std::string_view name) override {
        asked.emplace_back(name);
        if (name == "JobList")
            return std::make_unique<job_list>();
        return nullptr;
    }
    std::vector<std::string> asked;
};

const char* kPage = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="640,480" caption="0,0,0,40">
  <Font name="ignored"/>
  <VerticalLayout name="root">
    <Label name="titleLa" text="选择转换页" textcolor="#FFDC143C" height="40"/>
    <HorizontalLayout height="30">
      <Option name="aRo" group="g" selected="true" text="A"/>
      <Option name="bRo" group="g" text="B"/>
      <Edit name="numEdt" numberonly="true" maxchar="4" cuetext="例：5，10"/>
    </HorizontalLayout>
    <JobList name="jobs"><ListHeader height="20"><ListHeaderItem><CheckBox name="selectAll" selected="true"/></ListHeaderItem></ListHeader></JobList>
    <Unheard name="x"/>
    <Progress name="bar" max="100" value="150" tag="7" visible="false"/>
  </VerticalLayout>
</Window>)";

const char* kRow = R"(<ListContainerElement name="row" height="45">
  <CheckBox name="checkboxL" selected="true"/><Label name="fileNameL"/><Button name="startBtnL" tag="0"/>
</ListContainerElement>)";

} // namespace

class builder_test : public toolkit_test::skin_test {};

TEST_F(builder_test, builds_builtin_and_custom_classes_with_their_attributes) {
    layout("page.xml", kPage);
    callback cb;
    CPaintManagerUI pm;
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create("page.xml", &cb, &pm)));

    EXPECT_EQ(pm.GetClientSize(), (size{640, 480}));
    EXPECT_EQ(pm.GetCaptionHeight(), 40);
    auto* title = pm.FindControl("titleLa");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), utility::utf8_to_gbk("选择转换页"));
    EXPECT_EQ(title->GetTextColor(), 0xFFDC143Cu);
    EXPECT_TRUE(dynamic_cast<COptionUI*>(pm.FindControl("aRo"))->IsSelected());
    auto* edit = dynamic_cast<CEditUI*>(pm.FindControl("numEdt"));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsNumberOnly());
    EXPECT_EQ(edit->GetMaxChar(), 4);
    EXPECT_EQ(edit->GetCueText(), utility::utf8_to_gbk("例：5，10"));
    auto* bar = dynamic_cast<CProgressUI*>(pm.FindControl("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetValue(), 100);
    EXPECT_EQ(bar->GetTag(), 7u);
    EXPECT_FALSE(bar->IsVisible());

    auto* jobs = dynamic_cast<job_list*>(pm.FindControl("jobs"));
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->GetCount(), 0) << "the header is not a row";
    EXPECT_NE(pm.FindControl("selectAll"), nullptr) << "controls in the header are found";
    // Only unknown classes reach the callback; an unmade one is skipped.
    EXPECT_EQ(cb.asked, (std::vector<std::string>{"JobList", "Unheard"}));
    EXPECT_EQ(pm.FindControl("x"), nullptr);
}

TEST_F(builder_test, stamps_independent_rows_from_one_parse) {
    layout("row.xml", kRow);
    CDialogBuilder builder;
    EXPECT_FALSE(builder.IsParsed());
    EXPECT_EQ(builder.Create(), nullptr);
    auto first = builder.Create("row.xml");
    ASSERT_NE(first, nullptr);
    skin_.write("row.xml", "<broken"); // a stamp never reads the file again
    auto second = builder.Create();
    ASSERT_NE(second, nullptr);

    auto* a = CPaintManagerUI::FindSubControlByName(first.get(), "startBtnL");
    auto* b = CPaintManagerUI::FindSubControlByName(second.get(), "startBtnL");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    a->SetTag(3);
    EXPECT_EQ(b->GetTag(), 0u);
    EXPECT_EQ(second->GetFixedHeight(), 45);
    EXPECT_TRUE(
        dynamic_cast<CCheckBoxUI*>(CPaintManagerUI::FindSubControlByName(second.get(), "checkboxL"))
            ->GetCheck());
}

TEST_F(builder_test, reports_missing_and_malformed_layouts) {
    struct bad_case {
        const char* name;
        const char* xml; // nullptr: the file does not exist
    };
    const bad_case cases[] = {
        {"missing", nullptr},
        {"malformed", "<Window><Label></Window>"},
        {"empty window", "<Window size=\"1,1\"/>"},
        {"only unknown", "<Window><Nothing/></Window>"},
        {"include of missing file", "<Window><Include source=\"none.xml\"/></Window>"},
    };
    for (const auto& c : cases) {
        std::string file = std::string(c.name) + ".xml";
        if (c.xml)
            layout(file, c.xml);
        CDialogBuilder builder;
        EXPECT_EQ(builder.Create(file), nullptr) << c.name;
        EXPECT_FALSE(builder.GetLastError().empty()) << c.name;
    }
}

TEST_F(builder_test, includes_other_layout_files) {
    layout("row.xml", kRow);
    layout("outer.xml", R"(<Window><VerticalLayout name="v"><Include source="row.xml"/>
        <Include source="row.xml"/></VerticalLayout></Window>)");
    CDialogBuilder builder;
    auto root = builder.Create("outer.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CPaintManagerUI::FindSubControlsByName(root.get(), "startBtnL").size(), 2u);
}

TEST_F(builder_test, include_cycle_is_refused) {
    layout("loop.xml",
           R"(<Window><VerticalLayout><Include source="loop.xml"/></VerticalLayout></Window>)");
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create("loop.xml"), nullptr);
}
