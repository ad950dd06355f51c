#include <gtest/gtest.h>

#include "toolkit/button.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/headless_driver.h"
#include "toolkit/list.h"
#include "toolkit/paint_manager.h"
#include "toolkit/skin_archive.h"

using namespace toolkit;

// The build packs skin/ into the program; the gallery uses every kind of control.
TEST(packed_skin_test, gallery_is_packed_and_builds_with_builtin_classes_only) {
    headless_driver driver;
    auto skin = packed_skin();
    ASSERT_TRUE(skin->find("gallery.xml").has_value());
    CPaintManagerUI::SetResourcePath("");
    CPaintManagerUI::SetResourceArchive(skin);
    CPaintManagerUI pm;
    CDialogBuilder builder;
    ASSERT_TRUE(pm.AttachDialog(builder.Create("gallery.xml", nullptr, &pm)));
    CPaintManagerUI::SetResourceArchive(nullptr);
    EXPECT_EQ(pm.GetClientSize(), (size{640, 480}));
    EXPECT_EQ(dynamic_cast<CListUI*>(pm.FindControl("galleryList"))->GetCount(), 1);
    EXPECT_TRUE(dynamic_cast<COptionUI*>(pm.FindControl("toWordOpt"))->IsSelected());
    pm.UpdateLayout();
    EXPECT_EQ(pm.FindControl("convertBtn")->GetPos().right, 628);
}
