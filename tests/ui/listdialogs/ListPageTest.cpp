// The Lists page: which lists the filter lets through, the paragraphs of a
// list, the refresher's items and highlight, and selecting a list's paragraphs.
#include <string>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ParagraphCommands.h"
#include "ui/dialogs/lists/ListManager.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "operations/LocationPreview.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ListPreview.h"
#include "ui/shell/passes/PassHooks.h"

using namespace dlgtest;

namespace {

// Three lists: 1 bulleted, 2 numbered (both simple), 3 an outline of two
// numbered levels; paragraphs 0-1 in list 2, 2 in list 1, 3 in list 3, 4 none.
const std::string threeLists =
    "{\\*\\listtable"
    "{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers ;}}\\listid1}"
    "{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}{\\levelnumbers \\'01;}}\\listid2}"
    "{\\list{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}{\\levelnumbers \\'01;}}"
    "{\\listlevel\\levelnfc4{\\leveltext \\'02\\'01);}{\\levelnumbers \\'01;}}\\listid3}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\listoverridecount0\\ls3}}"
    "\\pard\\ls2 one\\par\\pard\\ls2 two\\par\\pard\\ls1 dot\\par\\pard\\ls3 outline\\par\\pard plain";

// Sets up the Lists page and its commands and puts the view options back afterwards, since the
// tests change the stored filter and the hover flag.
class ListPage : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedView = Options.View;
    PlugParagraphCommands(Commands());
    InstallListPage();
  }
  void TearDown() override {
    // MakePage made the fixture's document the active one; that is undone before the base class
    // takes its own set-up down.
    SetActiveDoc(nullptr);
    Options.View = savedView;
    TDialogTest::TearDown();
  }
  // The page on a form, sized and refreshed on the active document.
  TListManager* MakePage(std::int32_t Filter) {
    Options.View.LstMan_ShowLists = static_cast<std::uint8_t>(Filter);
    SetActiveDoc(doc.get());
    pageForm = CreateForm<TForm>(nullptr);
    pageForm->SetBounds(0, 0, 220, 520);
    auto* page = new TListManager(pageForm);
    page->SetParent(pageForm);
    page->SetBounds(0, 0, 200, 500);
    // The layout is asked for directly with the size just set, so the tests need not wait for a
    // resize to arrive.
    page->UpdateLayout(200, 500);
    RefreshListPage(*page);
    return page;
  }
  // Looks the list up afresh at the time of the call; null for a paragraph that is in no list.
  TAutoList* ListOf(std::int32_t Par) { return doc->GetPar(Par)->GetList(); }
  TForm* pageForm = nullptr;
  TViewOptions savedView;
};

// With all kinds let through, the order is that of the first paragraphs, 0, 2 and 3. The numbered
// list comes first although the list table starts with the bulleted one.
TEST_F(ListPage, TheFilterLetsThroughListsOfItsKindInParagraphOrder) {
  Open(threeLists);
  TAutoList *numbered = ListOf(0), *bulleted = ListOf(2), *outline = ListOf(3);
  ASSERT_TRUE(numbered && bulleted && outline);
  const struct {
    std::int32_t Filter;
    std::vector<TAutoList*> Expected;
  } cases[] = {{lfBulleted, {bulleted}},
               {lfNumbered, {numbered}},
               {lfOutline, {outline}},
               {lfAll, {numbered, bulleted, outline}}};
  for (const auto& c : cases) {
    std::vector<TAutoList*> found;
    for (const TPageList& l : CollectPageLists(*doc, c.Filter)) {
      found.push_back(l.List);
      EXPECT_TRUE(l.Direct);
      EXPECT_FALSE(l.ThroughStyle);
    }
    EXPECT_EQ(found, c.Expected) << "filter " << c.Filter;
  }
}

TEST_F(ListPage, TheOutlineFilterShowsOneItemAndTheCaretsListIsHighlighted) {
  Open(threeLists);
  TListManager* page = MakePage(lfOutline);
  // The filter constants double as the item indexes of the filter box, so the box can be set and
  // read without a mapping.
  EXPECT_EQ(page->FilterBox->GetItemIndex(), lfOutline);
  ASSERT_EQ(page->Lists.size(), 1u);
  EXPECT_EQ(page->Lists[0].List, ListOf(3));
  EXPECT_EQ(page->ListBox->Items->GetCount(), 1);
  EXPECT_TRUE(page->ListBox->ReadEnabled());
  // The caret is in no outline list: nothing highlighted, 9330 unavailable.
  EXPECT_EQ(page->HighlightedList(), nullptr);
  EXPECT_FALSE(Enabled(9330));

  // All lists; the caret's paragraph is in the numbered list, the first item.
  page->FilterBox->SetItemIndex(lfAll);
  // Called by hand to act on the box's new choice: it stores the filter in the options and
  // collects the lists again.
  page->FilterChange();
  EXPECT_EQ(Options.View.LstMan_ShowLists, lfAll);
  ASSERT_EQ(page->Lists.size(), 3u);
  EXPECT_EQ(page->HighlightedList(), ListOf(0));
  // Nothing changed: the items are not rebuilt.
  const std::int32_t rebuilds = page->Rebuilds;
  // Rebuilds counts how often the items were made anew, so an equal count shows that a refresh
  // without changes left them alone.
  RefreshListPage(*page);
  EXPECT_EQ(page->Rebuilds, rebuilds);
  // A list renumbered elsewhere rebuilds them.
  PassState().ListsChanged = true;
  RefreshListPage(*page);
  EXPECT_EQ(page->Rebuilds, rebuilds + 1);
  // The refresh that rebuilds the items also clears the flag; left set, it would ask for another
  // rebuild at the next refresh.
  EXPECT_FALSE(PassState().ListsChanged);
  pageForm->Free();
}

// The refresher walks the paragraphs again only when the document or the
// filter changed; a paragraph leaving its list shows on the next refresh.
TEST_F(ListPage, TheListsAreCollectedAgainOnlyAfterAChange) {
  Open(threeLists);
  TListManager* page = MakePage(lfAll);
  ASSERT_EQ(page->Lists.size(), 3u);
  TAutoList* bulleted = ListOf(2);
  // Collections counts the walks through the paragraphs, apart from Rebuilds, which counts how
  // often the items were made.
  const std::int32_t collections = page->Collections;
  RefreshListPage(*page);
  EXPECT_EQ(page->Collections, collections);
  // The bulleted list's only paragraph leaves it (a step of its own).
  Select(2, 0, 2, 3);
  // Starts from a format with nothing set, so that the operation changes the list and its level
  // and leaves the other paragraph properties as they are. List 0 stands for no list.
  TParFormat noList = UnsetParFormat;
  noList.List = 0;
  noList.ListLevel = 0;
  // Goes through the document's operations rather than setting the paragraph directly, which gives
  // the step that UndoStep takes back below.
  doc->PerformOperation(okParFormat, {doc->Selection, nullptr, &noList});
  ASSERT_EQ(ListOf(2), nullptr);
  RefreshListPage(*page);
  EXPECT_EQ(page->Collections, collections + 1);
  ASSERT_EQ(page->Lists.size(), 2u);
  // The numbered list and the outline are left, so the outline has moved up from index 2 to 1.
  EXPECT_EQ(page->Lists[1].List, ListOf(3));
  // Undone, the list is back.
  doc->UndoStep(true);
  RefreshListPage(*page);
  EXPECT_EQ(page->Lists.size(), 3u);
  // Another filter is another collection.
  Options.View.LstMan_ShowLists = lfBulleted;
  // The option was changed behind the page's back, without its filter box, and the refresh has to
  // notice that too.
  RefreshListPage(*page);
  ASSERT_EQ(page->Lists.size(), 1u);
  // The pointer was taken before the paragraph left the list, so this also shows that undo brings
  // back the same list object.
  EXPECT_EQ(page->Lists[0].List, bulleted);
  pageForm->Free();
}

TEST_F(ListPage, ADocumentWithoutListsShowsTheEmptyItemDisabled) {
  Open("one\\par two");
  TListManager* page = MakePage(lfAll);
  EXPECT_TRUE(page->Lists.empty());
  // With no lists the box still holds one item, a placeholder. Lists is empty then, so an item
  // index must not be used on it unchecked.
  EXPECT_EQ(page->ListBox->Items->GetCount(), 1);
  EXPECT_FALSE(page->ListBox->ReadEnabled());
  EXPECT_EQ(page->HighlightedList(), nullptr);
  pageForm->Free();
}

TEST_F(ListPage, SelectingTheHighlightedListSelectsItsParagraphs) {
  Open(threeLists);
  TListManager* page = MakePage(lfAll);
  ASSERT_EQ(page->HighlightedList(), ListOf(0));
  ASSERT_TRUE(Enabled(9330));
  // The command works on the highlighted list, here the one at the caret, which is why both are
  // asserted first.
  Run(9330);
  ASSERT_TRUE(HasSelection(*doc));
  const TFragment* f = doc->Selection->GetItem(0);
  EXPECT_EQ(f->StartPos.Par, 0);
  // The end is read from the last item, so the check holds whether the two paragraphs are selected
  // as one fragment or as two.
  EXPECT_EQ(doc->Selection->GetItem(doc->Selection->GetCount() - 1)->EndPos.Par, 1);
  EXPECT_TRUE(host.Shown.empty());
  pageForm->Free();
}

TEST_F(ListPage, HoveringFollowsTheSwitchAndEndsWhenTheMouseLeaves) {
  Open(threeLists);
  TListManager* page = MakePage(lfAll);
  App->Active = true;
  // Item 0 is the numbered list of paragraphs 0 and 1.
  Options.View.Flags &= ~0x200u;
  page->HoverAt(5);
  EXPECT_EQ(LocationPreviewState(*doc), 0) << "the hover previews are switched off";
  Options.View.Flags |= 0x200u;
  // The same call as before with just the 0x200 flag turned on, so the flag alone accounts for the
  // different result.
  page->HoverAt(5);
  EXPECT_NE(LocationPreviewState(*doc), 0);
  page->ListBox->PerformMessage(cmMouseLeave, 0, 0);
  EXPECT_EQ(LocationPreviewState(*doc), 0) << "the mouse left the list";
  // Not while a header or footer is being edited.
  TField headerFooter;
  // The document points at a local variable here. The pointer has to be cleared before the test
  // ends, since the document outlives the field.
  doc->EditedHeaderFooter = &headerFooter;
  page->HoverAt(5);
  EXPECT_EQ(LocationPreviewState(*doc), 0);
  doc->EditedHeaderFooter = nullptr;
  pageForm->Free();
}

TEST_F(ListPage, AnEditedHeaderIsSearchedForTheListsParagraphs) {
  Open("{\\rtf1\\ansi{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}"
       "{\\levelnumbers \\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
       "{\\header\\pard\\ls1 head\\par}\\pard\\ls1 body\\par\\pard plain\\par}");
  TAutoList* list = ListOf(0);
  ASSERT_NE(list, nullptr);
  // Used for both searches. The second one also ends with a count of 1, so the collecting does not
  // add to what an earlier call found.
  TCompoundFragment found;
  ASSERT_TRUE(CollectListParagraphs(*doc, *list, found));
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(found.GetItem(0)->StartPos.Par, 0) << "the body's paragraph";
  TSection* section = doc->GetSectionOfPar(0);
  ASSERT_TRUE(section && section->HeadersFooters[hfOddHeader]);
  doc->EditedHeaderFooter = section->HeadersFooters[hfOddHeader];
  ASSERT_TRUE(CollectListParagraphs(*doc, *list, found));
  ASSERT_EQ(found.GetCount(), 1);
  // The body holds paragraphs 0 and 1, and those of the header are numbered after them; GetPar
  // takes such an index as well.
  EXPECT_GT(found.GetItem(0)->StartPos.Par, 1) << "the header's paragraph";
  EXPECT_EQ(doc->GetPar(found.GetItem(0)->StartPos.Par)->GetList(), list);
  doc->EditedHeaderFooter = nullptr;
}

TEST_F(ListPage, ANarrowItemOffersItsFullSizePreview) {
  Open(threeLists);
  TListManager* page = MakePage(lfOutline);
  pageForm->Show();
  // One low item: the outline's nine rows do not fit.
  page->SetBounds(0, 0, 200, 140);
  // From 500 pixels high down to 140, so the item has less room than the outline's rows need.
  page->UpdateLayout(200, 140);
  page->ListBox->Repaint();
  // Painting and pending messages are let through before PreviewMetrics is read, which describes
  // the items as they were drawn.
  PumpPendingMessages();
  ASSERT_EQ(page->ListBox->Items->GetCount(), 1);
  ASSERT_FALSE(page->PreviewMetrics.empty());
  ASSERT_EQ(page->PreviewMetrics[0].Overflow, 1);
  // The search takes screen coordinates. The point is worked out while the list box exists,
  // because it is used once more after the page has been freed.
  const POINT inside = page->ListBox->ClientToScreenPoint(POINT{20, 40});
  // This local hides the fixture's member of the same name until the end of the test.
  TListPreviewHost host;
  TListPreviewItem item;
  ASSERT_TRUE(FindListPreviewItem(inside, host, item));
  EXPECT_EQ(host.Control, page->ListBox);
  EXPECT_EQ(item.Data, 0);
  const RECT r = page->ListBox->ItemRect(0);
  // The button's place is also given in screen coordinates, 34 pixels above the lower edge of the
  // item.
  EXPECT_EQ(item.Button.y, page->ListBox->ClientToScreenPoint(POINT{0, r.bottom - 34}).y);
  auto* window = CreateForm<TForm>(nullptr);
  window->SetBounds(0, 0, item.Extent.cx + 2, item.Extent.cy + 2);
  window->Show();
  // The pixels are not compared; the step shows that the host can paint the item into a window
  // other than its own list box.
  host.Paint(*window, item);
  window->Free();
  pageForm->Free();
  EXPECT_FALSE(FindListPreviewItem(inside, host, item)) << "the page is gone";
}

}  // namespace
