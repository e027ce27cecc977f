// The apply-document-template dialog: nothing changes without a preview
// until OK, a previewed source is replaced by the next one and one undo
// takes the applied one back, same-named styles are replaced and the others
// kept, Cancel takes a preview back, and the dialog reopens where it closed.
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/dialogs/styles/ApplyDocTemplateFrm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/Templates.h"

using namespace dlgtest;

namespace {

// A template whose page is Width twips wide, with a "Quote" style of the
// given formatting.
std::string templateRtf(std::int32_t Width, const std::string& Quote) {
  // Quote is pasted right behind \s1, so it must begin with a backslash: "\\b" gives
  // {\s1\b\sbasedon0 Quote;}. A letter or digit there would run into the control word before it.
  return "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1" + Quote + "\\sbasedon0 Quote;}}\\paperw" +
         std::to_string(Width) + "\\pard x\\par}";
}

// Gives each test a home folder of its own with three templates. Their page widths, 10000, 11000
// and 12000 against 12240 in the document, tell which one is applied. The Quote style is bold in
// the templates and italic in the document, so a replaced style can be told from a kept one.
class ApplyTemplateDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    // The counter lasts for the whole run of the program, so no two tests of this fixture share a
    // folder name.
    static int run = 0;
    home = testsupport::TempDir("apply-template-home-" + std::to_string(++run)).string();
    // The variables have to point to the test's folder before the program folders are reset and
    // the templates folder is made. In another order the files written below could land in the
    // real user's folders.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ResetProgramFolders();
    EnsureTemplatesFolder();
    savedFlags = Options.Internal.Flags;
    for (const auto& [name, width] : {std::pair{"A.rtf", 10000}, {"B.rtf", 11000}, {"C.rtf", 12000}})
      std::ofstream(GetTemplatesFolder() + name, std::ios::binary) << templateRtf(width, "\\b");
    Open("{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\i\\sbasedon0 Quote;}{\\s2\\ul\\sbasedon0 Keep;}}"
         "\\paperw12240\\pard\\s1\\i quoted\\par\\pard\\s2\\ul kept\\par}");
  }
  void TearDown() override {
    Options.Internal.Flags = savedFlags;
    TDialogTest::TearDown();
  }
  // The preview setting lives in the shared option flags, so it has to be set before the dialog
  // opens; TearDown puts the flags back.
  void Preview(bool On) {
    if (On) Options.Internal.Flags |= InternalApplyTemplatePreview;
    else Options.Internal.Flags &= ~InternalApplyTemplatePreview;
  }
  static void Choose(TApplyTemplateForm& Form, const std::string& Name) {
    // Looks the template up by name, so tests don't depend on the order of the list. A name that
    // isn't there leaves the selection as it was.
    for (std::size_t i = 0; i < Form.Sources.size(); ++i)
      if (Form.Sources[i].Name == Name) Form.DocLstBx->WriteItemIndex(static_cast<std::int32_t>(i));
    // The handler is called directly after the index is set, so the form reacts to the choice
    // whether or not setting the index notifies it.
    Form.ControlChange(Form.DocLstBx);
  }
  std::int32_t PageWidth() { return doc->Sections->Get<TSection>(0)->PageParams.PageWidth; }

  std::string home;
  std::uint32_t savedFlags = 0;
};

}  // namespace

TEST_F(ApplyTemplateDialog, WithoutPreviewNothingChangesUntilOk) {
  Preview(false);
  const std::string before = Dump();
  // Cancel comes first because it must leave the document as it was; the OK round then starts from
  // the same content and can be compared with the same dump.
  for (const std::uint8_t button : {dbCancel, dbOK}) {
    TModalDriver driver([&](TForm& Form) {
      auto& form = dynamic_cast<TApplyTemplateForm&>(Form);
      Choose(form, "B.rtf");
      EXPECT_EQ(Dump(), before);
      ClickRow(Form, button);
    });
    const bool changed = ShowApplyTemplateDialog(*doc);
    EXPECT_EQ(changed, button == dbOK);
    if (button == dbCancel) { EXPECT_EQ(Dump(), before); }
  }
  EXPECT_EQ(PageWidth(), 11000);
  doc->UndoStep(true);
  EXPECT_EQ(Dump(), before) << "one undo step";
}

TEST_F(ApplyTemplateDialog, PreviewedSourcesReplaceEachOther) {
  Preview(true);
  const std::string before = Dump();
  TModalDriver driver([&](TForm& Form) {
    auto& form = dynamic_cast<TApplyTemplateForm&>(Form);
    // The widths go up and then down again, so each preview has to replace the one before it
    // rather than add to it.
    for (const auto& [name, width] : {std::pair{"A.rtf", 10000}, {"C.rtf", 12000}, {"B.rtf", 11000}}) {
      Choose(form, name);
      EXPECT_EQ(PageWidth(), width) << name;
    }
    ClickRow(Form, dbOK);
  });
  EXPECT_TRUE(ShowApplyTemplateDialog(*doc));
  EXPECT_EQ(PageWidth(), 11000);
  doc->UndoStep(true);
  EXPECT_EQ(Dump(), before);
  // Three previews and the OK may leave one step between them, and the undo above has already used
  // it.
  EXPECT_FALSE(doc->CanUndo()) << "the previews left no steps behind";
}

TEST_F(ApplyTemplateDialog, CancelTakesThePreviewBack) {
  Preview(true);
  const std::string before = Dump();
  TModalDriver driver([&](TForm& Form) {
    Choose(dynamic_cast<TApplyTemplateForm&>(Form), "C.rtf");
    EXPECT_EQ(PageWidth(), 12000);
    ClickRow(Form, dbCancel);
  });
  EXPECT_FALSE(ShowApplyTemplateDialog(*doc));
  EXPECT_EQ(Dump(), before);
  // Taking the preview back must not leave it waiting as a step to redo.
  EXPECT_FALSE(doc->CanRedo());
}

TEST_F(ApplyTemplateDialog, SameNamedStylesAreReplacedAndOthersKept) {
  bool isOpen = false;
  TDoc* source = LoadTemplate("A.rtf", isOpen);
  ASSERT_TRUE(source);
  ASSERT_TRUE(ApplyDocumentTemplate(*doc, *source));
  // LoadTemplate reports in isOpen whether the source was open already. Only a document loaded
  // just for this call belongs to the caller and is deleted.
  if (!isOpen) delete source;
  const TStyle* quote = doc->Styles->GetStyle(doc->Styles->IndexOfName("Quote"));
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->CharFormat.Bold, 1);
  // Bold alone would also pass if the two styles were merged; the lost italic shows that the
  // template's Quote took the place of the old one.
  EXPECT_NE(quote->CharFormat.Italic, 1);
  EXPECT_GE(doc->Styles->IndexOfName("Keep"), 0);
  // The paragraph of the replaced style takes its new look.
  TCharFormat format;
  doc->GetRawCharFormatAt(0, 0, format);
  EXPECT_EQ(format.Bold, 1);
}

TEST_F(ApplyTemplateDialog, TheDialogReopensWhereItClosed) {
  Preview(false);
  {
    // The block ends the first driver before the second one is set up for the next dialog.
    TModalDriver driver([](TForm& Form) {
      // The size is passed on unchanged, so the test moves the form and nothing else.
      Form.SetBounds(37, 53, Form.Width, Form.Height);
      ClickRow(Form, dbCancel);
    });
    ShowApplyTemplateDialog(*doc);
  }
  std::int32_t left = 0, top = 0;
  TModalDriver driver([&](TForm& Form) {
    left = Form.Left;
    top = Form.Top;
    ClickRow(Form, dbCancel);
  });
  ShowApplyTemplateDialog(*doc);
  EXPECT_EQ(left, 37);
  EXPECT_EQ(top, 53);
}

TEST_F(ApplyTemplateDialog, LooksAsReviewed) {
  Preview(false);
  // Set inside the driver. Without it the test would pass even if the dialog never opened and no
  // picture was compared.
  bool looked = false;
  TModalDriver driver([&](TForm& Form) {
    Choose(dynamic_cast<TApplyTemplateForm&>(Form), "B.rtf");
    ExpectLooks(Form, "apply-template-dialog.png");
    looked = true;
    ClickRow(Form, dbCancel);
  });
  ShowApplyTemplateDialog(*doc);
  EXPECT_TRUE(looked);
}
