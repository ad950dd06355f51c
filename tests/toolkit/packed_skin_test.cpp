#include <sstream>

#include <gtest/gtest.h>

#include "toolkit/button.h"
#include "toolkit/container.h"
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
    EXPECT_EQ(pm.GetClientSize(), (size{1024, 720}));
    EXPECT_EQ(dynamic_cast<CListUI*>(pm.FindControl("galleryList"))->GetCount(), 5);
    EXPECT_TRUE(dynamic_cast<COptionUI*>(pm.FindControl("toWordOpt"))->IsSelected());
    pm.UpdateLayout();
    EXPECT_EQ(pm.FindControl("convertBtn")->GetPos().right, 1008);
}

// The layouts the program's windows are built from, with the controls the program looks for.
TEST(packed_skin_test, program_layouts_hold_the_controls_the_program_finds_by_name) {
    headless_driver driver;
    CPaintManagerUI::SetResourcePath("");
    CPaintManagerUI::SetResourceArchive(packed_skin());
    const std::string row = "checkboxL fileNameL waitHL progressHL progressL succeedHL failedHL "
                            "startBtnL cancelBtnL openBtnL dirBtnL delBtnL";
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"PDFToOtherList.xml", row + " pageNumL selectPageBtnL"},
        {"ImgToPdfList.xml", row + " imgSizeL upBtnL downBtnL"},
        {"ImgToOtherList.xml", row + " fileSizeL selectBtnL"},
        {"PDFOptionsList.xml", row + " pageNumL selectPageBtnL optionHL upBtnL downBtnL startHL"},
        {"MainMenu.xml", "checkUpdate feedback viewLog machineID about"},
        {"UserInfoWindow.xml", "userInfoV userIdBtn loginOutBtn"},
        {"dlg/hintDlg.xml", "msgLa closeBtn confirmBtn"},
        {"dlg/ClearListDlg.xml", "okBtn cancelBtn closeBtn"},
        {"dlg/pwdHintDlg.xml", "gotoBtn skinBtn closeBtn"},
        {"dlg/ocrPageOverHintDlg.xml", "gotoBtn skipBtn closeBtn"},
        {"dlg/openDlg.xml", "tabs cancelBtn openBtn closeBtn"},
        {"dlg/AboutDlg.xml", "versionLa copyrightLa closeBtn confirmBtn"},
        {"dlg/UpdateDlg.xml", "versionLa updateBtn knowBtn closeBtn"},
        {"dlg/MachineIdDlg.xml", "machineIdEdt closeBtn confirmBtn"},
        {"dlg/ExitDlg.xml", "okBtn cancelBtn closeBtn"},
        {"dlg/SelectPageDlg.xml", "closeBtn beginEdt endEdt allBtn confirmBtn"},
        {"dlg/InputPwdDlg.xml", "nameLa passwordEdt confirmBtn skipBtn closeBtn"},
        {"dlg/ExceptionDlg.xml", "msgLa contactBtn closeBtn"},
        {"dlg/ModuleInitDlg.xml", "msgLa closeBtn confirmBtn"},
        {"dlg/InstallComponentDlg.xml", "progressLa"},
        {"dlg/FeedbackDlg.xml", "useErrorRo suggestRo otherRo contentEdt qqEdt submitBtn closeBtn"},
        {"dlg/LoginDlg.xml", "loginWB prevWXLa prevQQLa prevPHLa qqBtn phoneBtn closeBtn"},
        {"dlg/QQLoginDlg.xml", "QQloginWB backBtn closeBtn"},
        {"dlg/PhoneLoginDlg.xml", "phoneEdt ok captchaEdt getCaptchaBtn errorH errorLa loginBtn "
                                  "prevWXLa prevQQLa wechatBtn qqBtn closeBtn"},
    };
    for (const auto& [file, names] : layouts) {
        CDialogBuilder builder;
        auto root = builder.Create(file);
        ASSERT_NE(root, nullptr) << file;
        std::istringstream words(names);
        for (std::string name; words >> name;)
            EXPECT_NE(CPaintManagerUI::FindSubControlByName(root.get(), name), nullptr)
                << file << " has no " << name;
    }
    CPaintManagerUI::SetResourceArchive(nullptr);
}

namespace {

// Stands in for the program's classes: pages are containers, job lists are lists.
class stand_in : public IDialogBuilderCallback {
public:
    std::unique_ptr<CControlUI> CreateControl(std::string_view name) override {
        made.emplace_back(name);
        if (name.ends_with("List"))
            return std::make_unique<CListUI>();
        return std::make_unique<CContainerUI>();
    }
    std::vector<std::string> made;
};

} // namespace

TEST(packed_skin_test, main_window_and_tab_layouts_hold_their_controls) {
    headless_driver driver;
    CPaintManagerUI::SetResourcePath("");
    CPaintManagerUI::SetResourceArchive(packed_skin());
    const std::string tab = "backHomeBtn finishOpenFileBtn addFileBtn clearListBtn miscTabs ";
    const std::vector<std::tuple<std::string, std::string, std::string>> layouts = {
        {"MainWindow.xml",
         "mainTabs mainTab0 mainTab1 mainTab2 mainTab3 mainTab4 iconBtn nickNameBtn headerInfoH "
         "loginBtn exportDirCb exportDirH customDirH customDirLa customDirBtn openExportDirBtn "
         "versionLa minBtn closeBtn menuBtn contactBtn officialWebsiteBtn feedbackBtn",
         "HomeTab PDFToOtherTab OtherToPDFTab PdfOptionsTab ImageToOtherTab"},
        {"HomeTab.xml",
         "pdf2FileBtn file2PdfBtn img2FileBtn mergeBtn splitBtn compressBtn extractBtn encryptBtn "
         "decryptBtn commonBtn1 commonBtn2 commonBtn3 commonBtn4 commonBtn5",
         ""},
        {"PdfToOtherTab.xml",
         tab + "pdfToOtherList selectAll dragBtnV dragBtn convertBtn convertingGif toWordOpt "
               "toImageOpt toPptOpt toExcelOpt toCadOpt toHtmlOpt toTxtOpt wordFormatCb "
               "imgFormatCb excelFormatCb cadFormatCb noEasyRo easyRo ocrRo ocrRo1 ocrRo2 "
               "noOneImgRo oneImgRo oneSheetRo",
         "PdfToOtherList"},
        {"OtherToPdfTab.xml",
         tab + "o2pListTabs startTabs selectAll fromWordOpt fromImageOpt fromPptOpt fromExcelOpt "
               "dragBtnV0 dragBtnV1 dragBtnV2 dragBtnV3 dragBtn convertBtn0 convertBtn1 "
               "convertBtn2 convertBtn3 convertingGif0 convertingGif3 wordComCb wordComQM "
               "imgs2OnePdfCb compressImgRo uniformH uniformSizeRo uniformModeCb pptComCb "
               "pptComQM e2pOnePageCb excelComCb excelComQM",
         "Word2PdfList Img2PdfList Ppt2PdfList Excel2PdfList"},
        {"PdfOptionsTab.xml",
         tab + "pdfOptionsList selectAll lstStartLa dragBtnV dragBtn convertBtn convertingGif "
               "mergeOpt splitOpt compressOpt extractOpt encryptOpt decryptOpt splitModeCb "
               "splitModeTabs pageOfSplitEdt splitPosEdt questionMarkBtn compressModeCb "
               "zoomOutBtn qulityEdt zoomInBtn excelFormatCb passwordEd1 passwordEd2",
         "PdfOptionsList"},
        {"ImgToOtherTab.xml",
         tab + "img2OtherList selectAll dragBtnV dragBtn convertBtn convertingGif imgToWordOpt "
               "imgToExcelOpt imgToTxtOpt",
         "Img2OtherList"},
    };
    for (const auto& [file, names, classes] : layouts) {
        stand_in callback;
        CDialogBuilder builder;
        auto root = builder.Create(file, &callback);
        ASSERT_NE(root, nullptr) << file;
        std::istringstream words(names);
        for (std::string name; words >> name;)
            EXPECT_NE(CPaintManagerUI::FindSubControlByName(root.get(), name), nullptr)
                << file << " has no " << name;
        std::string made;
        for (const auto& c : callback.made)
            made += (made.empty() ? "" : " ") + c;
        EXPECT_EQ(made, classes) << file;
    }
    CPaintManagerUI::SetResourceArchive(nullptr);
}
