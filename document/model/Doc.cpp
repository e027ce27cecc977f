/*
 * Builds, initialises and tears down one document and keeps its document-wide state: mode flags,
 * zoom, view mode, scroll origin and busy level. Zoom requests end in ApplyZoom, which sets the
 * pixel densities that the twip and font conversions read, then rearranges pages, scrolls and
 * paints. Temporary modes are pushed on a flag stack and must be popped in reverse order. The
 * window and the rest of the application are reached through optional callbacks in DocServices(),
 * tested before use, so a document also works without a window.
 */
#include "document/model/Doc.h"

#include <algorithm>
#include "document/model/ContentCursor.h"
#include "document/model/DocObjects.h"

#include "platform/files/Files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "document/history/Operation.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "core/ui/Scaling.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "document/model/TextAccess.h"
#include "platform/nls/CodePages.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"

namespace {

// Rises with each constructed document and is not lowered in the destructor, so it numbers
// creations rather than documents currently open.
std::int32_t documentCounter = 0;
// Nesting depth shared by all documents. A nested BeginBusy replaces busyDoc and its EndBusy does
// not bring the outer one back; busyDoc is cleared when the depth reaches 0.
std::int32_t busyLevel = 0;
TDoc* busyDoc = nullptr;

constexpr std::int32_t flagStackSlots = 32;
constexpr std::int32_t pendingPageRectSlots = 50;
constexpr std::int32_t rowTopSlots = 50;
constexpr std::int32_t pageRectBytes = 16;

// Days since 30 December 1899, with the time of day as the fraction.
double nowAsDateTime() {
  using namespace std::chrono;
  const double secs = duration<double>(system_clock::now().time_since_epoch()).count();
  // 25569 is the number of days from 30 December 1899 to 1 January 1970, where the system clock
  // starts. Noon on that first day is 43200 seconds and gives 25569.5. The clock counts UTC, so no
  // local offset is in the result.
  return 25569.0 + secs / 86400.0;
}

// Product over divisor, rounded: the quotient truncated toward zero, plus 1
// when the remainder is at least half the divisor (so a negative product
// truncates toward zero).
std::int32_t roundedDiv(std::int64_t product, std::int64_t divisor) {
  std::int64_t q = product / divisor;
  const std::int64_t r = product % divisor;
  // 7 / 2 gives q 3 and r 1, and 2 >= 2 raises it to 4; -7 / 2 gives q -3 and r -1 and stays -3.
  // The test expects a positive divisor.
  if (r * 2 >= divisor) ++q;
  return static_cast<std::int32_t>(q);
}

// MulDiv: rounded to nearest, -1 on a zero divisor or overflow.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t q = p / c;
  const std::int64_t r = p % c;
  // Rounds halves away from zero, using the signs of product and divisor: -7 / 2 gives q -3 and r
  // -1, then -4. roundedDiv gives -3 for the same input, so the two cannot be swapped where
  // negative values occur.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<std::int32_t>(q);
}

TList* newList(std::int32_t capacity = 0) {
  auto* l = new TList();
  if (capacity > 0) l->SetCapacity(capacity);
  return l;
}

// Takes the pointer by reference and clears it, so a second call does nothing. For lists that own
// their items; freeList deletes the list alone.
void freeListWithItems(TList*& list) {
  if (!list) return;
  TList::FreeWithItems(list);
  list = nullptr;
}

void freeList(TList*& list) {
  delete list;
  list = nullptr;
}

}  // namespace

TDocServices& DocServices() {
  // A local static is built on first use, so callbacks can be installed even during static
  // initialisation of other units.
  static TDocServices services;
  return services;
}

std::int32_t DocumentCounter() { return documentCounter; }

// Builds the containers first, then one paragraph and one section, and only then sets the zoom and
// asks for a window. mfUnderConstruction stays set throughout. CreateDocForm receives the document
// before SearchStart and the preview and occurrence selections are allocated, so it must not rely
// on them.
TDoc::TDoc(bool Hidden) {
  // 1.
  ModeFlags[mfUnderConstruction] = 1;
  Serial = ++documentCounter;
  // 2.
  Selection = AllocCompoundFragment();
  LockedFieldRanges = AllocCompoundFragment();
  LockedSelection = AllocCompoundFragment();
  RememberedSelection = AllocCompoundFragment();
  ColumnBlockGaps = newList();
  Pars = newList();
  TableRows = newList();
  TableRowsCache = newList();
  Objects = newList();
  // 3.
  Styles = new TStyleList(this);
  Styles->Refs = &Refs;
  StylesPanelData.SetSorted(true);
  Pages = newList();
  // 4.
  FlagStack = newList(flagStackSlots);
  // 50 slots of 16 bytes make 800 bytes; the size then returns to 0, so the buffer starts without
  // a pending rectangle.
  PendingPageRects.SetSize(pendingPageRectSlots * pageRectBytes);
  PendingPageRects.SetSize(0);
  RowTops = newList(rowTopSlots);
  // 5.
  DocCharFormat = DefaultCharFormat;
  CreatedAt = nowAsDateTime();
  Hyphenation = THyphenationSettings{};
  FieldPageCount = FieldWordCount = FieldCharCount = 1;
  // 6. The first paragraph; its content stays empty until InitNewDocument or a load fills it.
  TPar* first = AllocPar(this, &Refs);
  first->SetParFormat(DefaultParFormat);
  Pars->Add(first);
  // The story counts must add up to the paragraphs in Pars: GetStoryOfPar and GetStoryFirstPar
  // find story borders by summing them, without looking at the paragraphs.
  StoryParCounts[StoryMain] = 1;
  // 7. One section with the default settings, known to the reference table
  // (a section-break record holds its id).
  Sections = newList();
  SectionsByStart = newList();
  auto* section = new TSection(this);
  Refs.Add(section);
  Sections->Add(section);
  SectionsByStart->Add(section);
  // 8.
  FootnoteRefFormat = UnsetCharFormat;
  FootnoteRefFormat.Script = 1;
  EndnoteRefFormat = UnsetCharFormat;
  EndnoteRefFormat.Script = 1;
  NoteSeparator = 3;
  // 9.
  History = newList();
  BuildStack = newList();
  UndoNameOverride = NoUndoNameOverride;
  // 10.
  Fields = newList();
  for (auto& l : FieldLists) l = newList();
  BookmarkNames.SetSorted(false);
  SortedBookmarkNames.SetSorted(true);
  LockedRanges = newList();
  OwnedFields = newList();
  OwnedFieldsIndex = -1;
  Lists = newList();
  ListsExtra = newList();
  FindSelection = AllocCompoundFragment();
  ReplaceSelection = AllocCompoundFragment();
  // 11.
  ModeFlags[mfNoView] = 1;
  SetZoom(100);
  // 12. A shown document gets its window from the document window
  // subsystem; while none is installed it is shown but windowless (it keeps
  // its history and gets its refresh, with no view to update).
  if (Hidden) {
    // A hidden document keeps mfNoView and gains mfHidden. One with a window loses mfNoView and
    // gains mfHasWindow. A shown document without the window service keeps mfNoView but is not
    // marked hidden.
    ModeFlags[mfHidden] = 1;
  } else if (DocServices().CreateDocForm) {
    Form = DocServices().CreateDocForm(this);
    ModeFlags[mfNoView] = 0;
    ModeFlags[mfHasWindow] = 1;
  }
  // 13.
  SearchStart = AllocCompoundFragment();
  ResetSearchStart();
  RevealSelection = AllocCompoundFragment();
  PreviewSavedSelection = AllocCompoundFragment();
  PreviewShownSelection = AllocCompoundFragment();
  OccurrenceSelection = AllocCompoundFragment();
  HighlightedInstances = AllocCompoundFragment();
  // 14.
  ModeFlags[mfSectionBoundsStale] = 1;
  ModeFlags[mfColumnWidthsStale] = 1;
  ModeFlags[mfFieldIndexStale] = 1;
  ModeFlags[mfOutlineChanged] = 1;
  ModeFlags[mfUnderConstruction] = 0;
}

TDoc::~TDoc() {
  // Listeners are told first, while the lists and paragraphs can still be read through the
  // pointer.
  if (DocServices().DocumentDestroyed) DocServices().DocumentDestroyed(this);
  // The document's file and its lock go with the document.
  if (FileHandle > 0) CloseSharedFile(FileHandle);
  FileHandle = 0;
  // The steps of the history go first, while the document is whole: each
  // frees the objects only it holds (sections, rows, fields, pictures out of
  // the text) and leaves those the document lists, which go with its own
  // lists below. (mfDestroying stays off: the steps are the only owners of
  // what they hold.)
  BuildStack->Count = 0;
  freeList(BuildStack);
  // Goes from the newest entry to the oldest, the reverse of the order in which they were added.
  for (std::int32_t i = History->Count - 1; i >= 0; --i) ReleaseHistoryEntry(History->GetItem(i));
  freeList(History);
  if (TableRowsCache) {
    // The cache is a list of lists. The inner lists are deleted here but not their items.
    for (std::int32_t i = 0; i < TableRowsCache->Count; ++i) delete TableRowsCache->Get<TList>(i);
    freeList(TableRowsCache);
  }
  freeListWithItems(TableRows);
  // The pages go before the paragraphs whose lines they hold.
  DiscardLayout(*this);
  for (std::int32_t i = 0; i < Pars->Count; ++i) ReleasePar(Pars->Get<TPar>(i));
  freeList(Pars);
  freeList(Pages);
  freeListWithItems(Objects);
  // A field is listed in Fields (when in the document) and owned by it or by OwnedFields.
  if (Fields) {
    for (std::int32_t i = 0; i < Fields->Count; ++i) {
      TObject* f = Fields->Get<TObject>(i);
      // A field in OwnedFields is skipped because freeListWithItems deletes it a few lines below;
      // without the test it would be deleted twice. OwnedFields must therefore outlive this loop.
      if (!OwnedFields->ContainsItem(f)) delete f;
    }
    freeList(Fields);
  }
  freeListWithItems(OwnedFields);
  for (auto& l : FieldLists) freeList(l);
  freeList(IndexEntries);
  freeList(LockedRanges);
  freeListWithItems(Lists);
  delete Styles;
  Styles = nullptr;
  freeList(ListsExtra);
  freeList(SectionsByStart);
  freeListWithItems(Sections);
  // These are the twelve selections the constructor takes from the pool. They go back to the pool
  // instead of being deleted, so a selection added to the constructor needs an entry here too.
  for (TCompoundFragment* f : {Selection, LockedFieldRanges, LockedSelection, RememberedSelection, FindSelection,
                               ReplaceSelection, RevealSelection, SearchStart, PreviewSavedSelection, PreviewShownSelection,
                               OccurrenceSelection, HighlightedInstances})
    ReleaseCompoundFragment(f);
  freeList(ColumnBlockGaps);
  freeList(RowTops);
  freeList(FlagStack);
}

// Turns the bare result of the constructor into an editable new document. Metrics, pages, the
// first style and the caret are set up with painting and scrolling held back, and the flags that
// mark an untouched, unsaved document are set afterwards.
void TDoc::InitNewDocument() {
  const TDocServices& s = DocServices();
  if (s.UserName) Props.Author = Props.LastModifiedBy = s.UserName();
  Props.Created = Props.LastModified = nowAsDateTime();
  SetFlag(mfRulersFollow, false);
  SetFlag(mfLayoutComplete, false);
  // These are set directly rather than pushed on the flag stack, so the loop at the end must name
  // the same five flags.
  for (TModeFlag f : {mfStoreScrollOnly, mfKeepScrollBars, mfNoRepaintAfterZoom, mfNoView, mfNoScrollToCaret})
    SetFlag(f, true);
  TPar* first = GetPar(0);
  // Content that is already there is left alone; only an empty stream gets its first records.
  if (first->Content.Size == 0) {
    // The size record goes before the paragraph mark because a format record affects the
    // characters after it.
    AppendContentRecord(first->Content, cfSize, 20);
    AppendContentRecord(first->Content, ccSpecialChar, scParagraphMark);
    first->EditCharText().SetSize(0);
    // The size record takes no character position, so the character text gets a single byte, the
    // one for the mark.
    first->EditCharText().AppendByte(scParagraphMark);
    first->Flags &= static_cast<std::uint16_t>(~ParNormalized);
  }
  UpdatePageMetrics();
  ResetPages(*this);
  if (Styles->Count() == 0) GetStyleManager()->AddNormalStyle(*Styles);
  PlaceCaret(*this, TTextPos{}, PlaceCaretCollapse);
  for (TModeFlag f : {mfNewDocumentView, mfNewDocumentLayout, mfRulersFollow, mfUntouchedNew, mfNeverSaved,
                      mfNewDocument52})
    SetFlag(f, true);
  for (TModeFlag f : {mfStoreScrollOnly, mfKeepScrollBars, mfNoRepaintAfterZoom, mfNoView, mfNoScrollToCaret})
    SetFlag(f, false);
}

// The view mode new documents take: the one last chosen, kept in the options.
std::uint8_t DefaultViewMode() { return Options.NewDoc.ViewMode <= 2 ? Options.NewDoc.ViewMode : vmPrintLayout; }

namespace {

// Turns control characters, and break characters unless KeepPunctuation is set, into spaces, then
// trims both ends. A tab between two words stays as a space, while one at either end disappears. A
// unit whose class byte is 0 counts as a break only below 32.
void cleanFileNameW(std::u16string& Name, bool KeepPunctuation) {
  for (char16_t& ch : Name) {
    const std::uint8_t c = CharClassByte(ch);
    if (ch < 32 || (!KeepPunctuation && c && InClass(FileNameBreakChars, c))) ch = u' ';
  }
  const auto first = Name.find_first_not_of(u' ');
  if (first == std::u16string::npos) {
    Name.clear();
    return;
  }
  Name = Name.substr(first, Name.find_last_not_of(u' ') - first + 1);
}

}  // namespace

void CleanFileName(std::string& Name, bool KeepPunctuation) {
  // Names are UTF-8: cleaning works on characters, never on the bytes of one.
  std::u16string wide = Utf8ToWide(Name);
  cleanFileNameW(wide, KeepPunctuation);
  Name = WideToUtf8(wide);
}

// Takes the first sentence of the first main-story paragraph that leaves some text after trimming.
// A paragraph whose sentence is nothing but punctuation or white space leaves text empty, so the
// loop goes on to the next. If none yields text, Default is returned unchanged.
void TDoc::SuggestFileName(const std::string& Default, bool KeepPunctuation, std::string& Name) {
  std::u16string text;
  const std::int32_t last = GetStoryLastPar(StoryMain);
  for (std::int32_t par = 0; par <= last && text.empty(); ++par) {
    // A length of 1 is the closing mark alone, so there is no sentence to read.
    if (GetPar(par)->GetLength() <= 1) continue;
    TFragment sentence;
    GetSentenceAt(*this, TTextPos{par, 0, 0, 0}, sentence);
    GetFragmentText(*this, sentence, rtSingleLine, text);
    // Trailing white space and punctuation go.
    while (!text.empty()) {
      const char16_t c = text.back();
      const std::uint8_t code = CharClassByte(c);
      if (!(c < 33 || (code && (InClass(PathTrimChars, code) || InClass(WhiteSpaceChars, code))))) break;
      text.pop_back();
    }
  }
  cleanFileNameW(text, KeepPunctuation);
  if (text.empty()) {
    Name = Default;
    return;
  }
  if (!KeepPunctuation) {
    if (text.size() >= 100) text.resize(100);
    // Cutting at 100 units can leave a space at the new end, so the name is trimmed again.
    cleanFileNameW(text, KeepPunctuation);
    const std::string ext = FileExtension(Default);
    Name = WideToUtf8(text);
    // The extension comes from Default and is added only when punctuation is being cleaned; with
    // KeepPunctuation the sentence is returned as it is.
    if (!ext.empty()) Name += "." + ext;
  } else {
    Name = WideToUtf8(text);
  }
}

void TDoc::MakeUntitledName(std::string& Name) {
  static const char* const extensions[] = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt", "rtf"};
  const TDocServices& s = DocServices();
  static std::int32_t ownCounter = 1;
  std::int32_t* counter = s.NewDocumentCounter ? s.NewDocumentCounter() : &ownCounter;
  const char* ext = Format >= 0 && Format <= 7 ? extensions[Format] : "rtf";
  const std::string folder = s.InitialFolder ? s.InitialFolder() : std::string();
  // The first 99 attempts run once through 1 to 99 from the counter's position: starting at 98
  // they try 98, 99, 1, 2 and so on. From attempt 100 the attempt number itself is used, giving
  // Doc100, Doc101 and so on, so a free name is eventually reached. The counter moves on after a
  // success too, so the next call starts with another number.
  for (std::int32_t attempt = 1;; ++attempt) {
    if (*counter < 1 || *counter > 99) *counter = 1;
    const std::int32_t number = attempt >= 100 ? attempt : *counter;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    Name = folder + "Doc" + digits + "." + ext;
    *counter = *counter >= 99 ? 1 : *counter + 1;
    if (!s.IsDocumentOpen || !s.IsDocumentOpen(Name)) return;
  }
}

bool TDoc::IsWindowTracking() const {
  return Form && DocServices().IsWindowTracking && DocServices().IsWindowTracking(this, false);
}

bool TDoc::IsWindowTrackingStrict() const {
  return Form && DocServices().IsWindowTracking && DocServices().IsWindowTracking(this, true);
}

// Pair holds the percentage, then the mode. An unknown mode becomes zmFixed and the percentage is
// held between MinZoom and MaxZoom. Pixel densities and pages stay as they were, so the caller has
// to apply the zoom afterwards, as SetPrintPreview does.
void TDoc::SetZoomState(const std::int32_t Pair[2]) {
  ZoomMode = static_cast<std::uint8_t>(Pair[1] >= zmFixed && Pair[1] <= zmTwoPages ? Pair[1] : zmFixed);
  Zoom = Pair[0] < MinZoom ? MinZoom : (Pair[0] > MaxZoom ? MaxZoom : Pair[0]);
}

// There is one saved slot: a second call before RestoreZoomState overwrites the first state.
void TDoc::SaveZoomState() {
  SavedZoom[0] = Zoom;
  SavedZoom[1] = ZoomMode;
  std::int32_t pair[2] = {Zoom, ZoomMode};
  if (DocServices().PreviewZoom) DocServices().PreviewZoom(pair[0], pair[1]);
  SetZoomState(pair);
}

void TDoc::RestoreZoomState() { SetZoomState(SavedZoom); }

// A lasting choice, also written to the options as the default for new documents. SwitchViewMode
// is the temporary counterpart and leaves the options alone.
void TDoc::SetViewMode(std::uint8_t Mode) {
  ViewMode = Mode;
  Options.NewDoc.ViewMode = Mode;
  InvalidateAllLines(*this);
  ResetPages(*this);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void TDoc::SwitchViewMode(std::uint8_t Mode) {
  SavedViewMode = ViewMode;
  SavedOrigin = ViewOrigin;
  // Six entries go on the flag stack in two groups, two here and four after the mode change;
  // mfKeepScrollBars is in both. RestoreViewMode pops four and then two, so pushes made in between
  // must already be undone by then.
  PushFlag(mfKeepScrollBars);
  PushFlag(mfViewSwitchRulers);
  ViewMode = Mode;
  PushFlag(mfStoreScrollOnly);
  PushFlag(mfKeepScrollBars);
  PushFlag(mfNoRepaintAfterZoom);
  PushFlagOff(mfRulersFollow);
  InvalidateAllLines(*this);
  ResetPages(*this);
  SetFlag(mfLayoutComplete, false);
  SetFlag(mfViewModeSwitched, true);
}

void TDoc::RestoreViewMode() {
  if (!Flag(mfViewModeSwitched)) return;
  ViewMode = SavedViewMode;
  InvalidateAllLines(*this);
  ResetPages(*this);
  SetFlag(mfLayoutComplete, false);
  PopFlags(4);
  // The origin is put back while the outer pair of flags is still in force, and only if no changed
  // page is waiting for a refresh.
  if (PostActions[0].FirstChangedPage == NoPage) ViewOrigin = SavedOrigin;
  PopFlags(2);
  SetFlag(mfViewModeSwitched, false);
}

void TDoc::RequestSpotlightUpdate() {
  if (SpotlightOn && DocServices().SpotlightFollowsCaret && DocServices().SpotlightFollowsCaret())
    SetFlag(mfSpotlightRepaint, true);
}

void TDoc::SetModified(bool Value) {
  const std::uint8_t v = Value ? 1 : 0;
  // An unchanged value returns early, so the user interface is refreshed on real transitions and
  // not on each edit.
  if (v == Modified) return;
  Modified = v;
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

bool TDoc::NeedsSave() const { return Modified || Flag(mfNeverSaved); }

// Adds up the counts until the sum passes Par: with counts 10 and 3, paragraph 11 is not below 10
// but is below 13, so it lies in story 1. An index beyond the earlier stories counts as headers
// and footers without a range check.
std::int32_t TDoc::GetStoryOfPar(std::int32_t Par) const {
  std::int32_t end = 0;
  for (std::int32_t story = 0; story < StoryHeadersFooters; ++story) {
    end += StoryParCounts[story];
    if (Par < end) return story;
  }
  return StoryHeadersFooters;
}

std::int32_t TDoc::GetStoryFirstPar(std::int32_t Story) const {
  std::int32_t first = 0;
  for (std::int32_t s = 0; s < Story && s < StoryCount; ++s) first += StoryParCounts[s];
  return first;
}

std::int32_t TDoc::GetStoryLastPar(std::int32_t Story) const {
  // An empty story gives a last index one below its first, so a loop from first to last does not
  // run.
  return GetStoryFirstPar(Story) + StoryParCounts[Story] - 1;
}

bool TDoc::IsParInActiveStory(std::int32_t Par) const {
  if (Flag(mfRenderingPreview) || PrintPreview) return false;
  const bool headerFooter = GetStoryOfPar(Par) == StoryHeadersFooters;
  // While a header or footer is edited its story is active and the body is not; otherwise it is
  // the reverse.
  return headerFooter == (EditedHeaderFooter != nullptr);
}

void TDoc::PushFlag(TModeFlag N) {
  // The flag number sits in the low 16 bits and its old value above: flag 5 with value 1 is stored
  // as 5 + 65536 = 65541. PopFlag reverses this packing.
  FlagStack->AddInt(static_cast<std::intptr_t>(N) | static_cast<std::intptr_t>(ModeFlags[N]) << 16);
  FlagStackDepth = FlagStack->Count;
  ModeFlags[N] = 1;
}

void TDoc::ResetSearchStart() {
  SearchStart->Clear();
  // Clear leaves one fragment, so item 0 exists; the marker in its paragraph field is what
  // IsSearchStartSet tests.
  SearchStart->GetItem(0)->StartPos.Par = SearchStartUnset;
}

void TDoc::SetSearchStartIfUnset() {
  if (!IsSearchStartSet()) SearchStart->SetFragment(Caret.Par, Caret.Offset, Caret.Par, Caret.Offset);
}

bool TDoc::IsSearchStartSet() const { return SearchStart->GetItem(0)->StartPos.Par != SearchStartUnset; }

void TDoc::PushFlagOff(TModeFlag N) {
  FlagStack->AddInt(static_cast<std::intptr_t>(N) | static_cast<std::intptr_t>(ModeFlags[N]) << 16);
  FlagStackDepth = FlagStack->Count;
  ModeFlags[N] = 0;
}

void TDoc::PopFlag() {
  // An empty stack is left alone, so a surplus pop changes no flag.
  if (FlagStack->Count == 0) return;
  const std::intptr_t entry = FlagStack->GetInt(FlagStack->Count - 1);
  --FlagStack->Count;
  FlagStackDepth = FlagStack->Count;
  ModeFlags[static_cast<std::size_t>(entry & 0xFFFF)] = static_cast<std::uint8_t>((entry >> 16) & 0xFF);
}

void TDoc::PopFlags(std::int32_t Count) {
  for (std::int32_t i = 0; i < Count; ++i) PopFlag();
}

void TDoc::BeginBusy(TDoc* Doc) {
  busyDoc = Doc;
  ++busyLevel;
}

void TDoc::EndBusy() {
  if (busyLevel > 0) --busyLevel;
  if (busyLevel == 0) busyDoc = nullptr;
}

std::int32_t TDoc::BusyLevel() { return busyLevel; }
TDoc* TDoc::BusyDoc() { return busyDoc; }

void TDoc::ApplyZoom(std::int32_t Percent, const TDocPoint* Anchor) {
  const std::int32_t oldZoom = Zoom > 0 ? Zoom : 100;
  const bool withView = !Flag(mfNoView);
  // 1. The place to keep, at 100 percent: the anchor, or the view's origin.
  TDocPoint kept{}, anchorOnScreen{};
  if (withView) {
    const TDocPoint at = Anchor ? *Anchor : ViewOrigin;
    // Worked example: an anchor at 300 with zoom 150 is kept as 200; at zoom 200 it becomes 400.
    // With the old origin at 250 the anchor was 50 pixels into the view, so the new origin is 350
    // and the anchor stays put on screen.
    kept = {mulDiv(at.X, 100, oldZoom), mulDiv(at.Y, 100, oldZoom)};
    if (Anchor) anchorOnScreen = {Anchor->X - ViewOrigin.X, Anchor->Y - ViewOrigin.Y};
  }
  // 2.
  Zoom = Percent;
  if (!Flag(mfRenderingPreview) && !Flag(mfHidden)) Zoom = CalcAutoZoom();
  if (Zoom < MinZoom) Zoom = MinZoom;
  if (Zoom > MaxZoom) Zoom = MaxZoom;
  Zoom2 = Zoom;
  LayoutPpi = ScreenPixelsPerInch();
  // At 96 pixels per inch and zoom 150 this gives 144. LayoutPpi stays unzoomed, so conversions to
  // layout pixels do not change with the zoom.
  ZoomedPpiX = ZoomedPpiY = mulDiv(LayoutPpi, Zoom, 100);
  if (LayoutState) InvalidateDraftMetrics(*this);
  // 3. Page metrics; a document without a view stops here.
  if (Sections) UpdatePageMetrics();
  if (!withView) return;
  // 4.
  PushFlag(mfStoreScrollOnly);
  if (ViewMode == vmDraftWrapped && Zoom != oldZoom) {
    // In wrapped draft view a new zoom discards the lines and pages, so the caret has to be placed
    // again on the new layout. Otherwise the existing pages are just rearranged.
    InvalidateAllLines(*this);
    ResetPages(*this);
    PlaceCaret(*this, Caret, 0);
  } else {
    ArrangePages(*this);
  }
  // 5. Keep the place in view.
  if (!Flag(mfKeepViewOnZoom)) {
    const TDocPoint scaled{mulDiv(kept.X, Zoom, 100), mulDiv(kept.Y, Zoom, 100)};
    TDocPoint origin = ViewOrigin;
    if (Anchor) {
      origin = {scaled.X - anchorOnScreen.X, scaled.Y - anchorOnScreen.Y};
    } else if (Flag(mfCentreAfterZoom) && Pages && Pages->Count > 0) {
      TPageRect page;
      const std::int32_t index = Caret.Page >= 0 && Caret.Page < Pages->Count ? Caret.Page : 0;
      GetPageRect(*this, index, page);
      const std::int32_t clientW = LayoutState ? LayoutState->ClientWidth : 0;
      // Centres the page: a client width of 1000 and a page width of 600 put the origin 200 pixels
      // left of the page. A page wider than the window starts at its left edge. ScrollTo then
      // limits the result.
      origin = {page.Left - std::max(0, (clientW - (page.Right - page.Left)) / 2), page.Top};
    } else if (Zoom != oldZoom) {
      origin = scaled;
    }
    // CalcAutoZoom sets this flag for the whole-page modes; it is used up here so that the next
    // zoom does not centre again.
    SetFlag(mfCentreAfterZoom, false);
    // mfStoreScrollOnly is still pushed, so this records the origin without painting; the painting
    // follows once at the end.
    ScrollTo(origin);
  }
  PopFlag();
  // 6. Only a document of the dispatcher's open documents keeps its zoom as the preview zoom
  // (a document opened to read or render something has no say in the options).
  if (PrintPreview && DocServices().SetPreviewZoom && DocObjectServices().OpenDocuments) {
    const std::vector<TDoc*> open = DocObjectServices().OpenDocuments();
    if (std::find(open.begin(), open.end(), this) != open.end()) DocServices().SetPreviewZoom(Zoom, ZoomMode);
  }
  // 7.
  if (Flag(mfRulersFollow) && Form && DocServices().FormUpdateRulers) DocServices().FormUpdateRulers(Form);
  RequestSpotlightUpdate();
  if (!Flag(mfNoRepaintAfterZoom)) PaintDocument(*this, nullptr);
}

// Finds the percentage at which the page or its text fits the window for the current zoom mode.
// Combinations of view and zoom mode not handled below keep the current zoom. It also refreshes
// section bounds and page metrics and may request centring, so it is more than a query.
std::int32_t TDoc::CalcAutoZoom() {
  auto limit = [](std::int32_t z) { return z < MinZoom ? MinZoom : (z > MaxZoom ? MaxZoom : z); };
  // Without a window, or in zoom mode 0, the current zoom.
  std::int32_t W = LayoutState ? LayoutState->ClientWidth : 0;
  std::int32_t H = LayoutState ? LayoutState->ClientHeight : 0;
  if (ZoomMode == zmFixed || W <= 0 || !Sections) return limit(Zoom);
  // A whole page or two are fitted to the window as it is without scroll bars.
  if ((ZoomMode == zmWholePage || ZoomMode == zmTwoPages) && !Flag(mfKeepScrollBars) && Form &&
      DocServices().FormClientSizeWithoutScrollBars)
    DocServices().FormClientSizeWithoutScrollBars(Form, W, H);
  UpdateSectionBounds();
  UpdatePageMetrics();
  const std::int32_t pw = PageExtent[peWidthLayout], ph = PageExtent[peHeightLayout];
  const std::int32_t tw = PageExtent[peTextWidthLayout];
  std::int32_t z = Zoom;
  if (ViewMode == vmPrintLayout || PrintPreview) {
    switch (ZoomMode) {
      case zmPageWidth:
        if (pw > 0) z = (W - 20) * 100 / pw;
        break;
      case zmTextWidth:
        if (tw > 0) z = mulDiv(W - 40, 100, tw);
        break;
      case zmWholePage:
      case zmTwoPages: {
        if (pw <= 0) break;
        z = ZoomMode == zmWholePage ? (W - 20) * 100 / pw : (W - 33) * 100 / (2 * pw);
        // Width is fitted first, then height if the page is still too tall. For a single page of
        // 800 by 1000 in a window of 1020 by 620, width gives 125; the height would be 1250, more
        // than 600, so the result is 60.
        if (ph > 0 && H > 0 && static_cast<std::int64_t>(ph) * z / 100 > H - 20) z = (H - 20) * 100 / ph;
        SetFlag(mfCentreAfterZoom, true);
        break;
      }
      default: break;
    }
  } else if (ViewMode == vmDraft && ZoomMode == zmTextWidth && tw > 0) {
    z = mulDiv(W - ScaleUI(RulerMarkSize() + 48), 100, tw);
  }
  return limit(z);
}

// Saves view mode, origin and zoom on entry and restores them on exit. Both flags hold back
// painting during the change, so the document is painted once at the end.
void TDoc::SetPrintPreview(bool On) {
  if ((PrintPreview != 0) == On) return;
  BeginBusy(this);
  PushFlag(mfStoreScrollOnly);
  PushFlag(mfNoRepaintAfterZoom);
  const bool ownLayout = DocServices().PreviewInPrintLayout && DocServices().PreviewInPrintLayout();
  if (On) {
    ViewModeBeforePreview = ViewMode;
    PreviewOrigin = ViewOrigin;
    SaveZoomState();
    // Set before SetZoom because CalcAutoZoom fits pages in preview whatever the view mode is; on
    // leaving, it is cleared before SetZoom for the same reason.
    PrintPreview = 1;
    SetZoom(Zoom);
    if (ViewMode != vmPrintLayout || ownLayout) {
      ViewMode = vmPrintLayout;
      InvalidateAllLines(*this);
      ResetPages(*this);
    }
  } else {
    RestoreZoomState();
    PrintPreview = 0;
    SetZoom(Zoom);
    if (ViewModeBeforePreview != ViewMode || ownLayout) {
      ViewMode = ViewModeBeforePreview;
      InvalidateAllLines(*this);
      ResetPages(*this);
    }
  }
  // Removes mfNoRepaintAfterZoom, the later of the two pushes. mfStoreScrollOnly remains until the
  // second pop, so ScrollTo below does not paint.
  PopFlag();
  ArrangePages(*this);
  if (On) {
    if (DocServices().RefreshPreviewFields) DocServices().RefreshPreviewFields(this);
  } else {
    ScrollTo(PreviewOrigin);
  }
  if (DocServices().UpdateUI) DocServices().UpdateUI();
  PopFlag();
  EndBusy();
  PaintDocument(*this, nullptr);
}

std::int32_t TDoc::TwipsToPixelsX(std::int32_t T) const {
  // At 144 zoomed pixels per inch, 720 twips become 72 pixels. The product is formed in 64 bits
  // before the division.
  return roundedDiv(static_cast<std::int64_t>(T) * ZoomedPpiX, TwipsPerInch);
}
std::int32_t TDoc::TwipsToPixelsY(std::int32_t T) const {
  return roundedDiv(static_cast<std::int64_t>(T) * ZoomedPpiY, TwipsPerInch);
}
std::int32_t TDoc::TwipsToLayoutPixels(std::int32_t T) const {
  return roundedDiv(static_cast<std::int64_t>(T) * LayoutPpi, TwipsPerInch);
}
std::int32_t TDoc::ScaledTwipsToPixelsX(std::int32_t T, std::int32_t P) const {
  // P is a percentage: 144000 is 1440 twips per inch times 100. Multiplying everything before the
  // single division avoids rounding twice.
  return roundedDiv(static_cast<std::int64_t>(T) * ZoomedPpiX * P, 144000);
}
std::int32_t TDoc::ScaledTwipsToPixelsY(std::int32_t T, std::int32_t P) const {
  return roundedDiv(static_cast<std::int64_t>(T) * ZoomedPpiY * P, 144000);
}
std::int32_t TDoc::ScaledTwipsToLayoutPixels(std::int32_t T, std::int32_t P) const {
  return roundedDiv(static_cast<std::int64_t>(T) * LayoutPpi * P, 144000);
}
// The way back is not exact: at 96 pixels per inch 8 twips round to 1 pixel, which returns as 15
// twips.
std::int32_t TDoc::LayoutPixelsToTwips(std::int32_t Px) const { return mulDiv(Px, TwipsPerInch, LayoutPpi); }
std::int32_t TDoc::PixelsToTwipsY(std::int32_t Px) const { return mulDiv(Px, TwipsPerInch, ZoomedPpiY); }
std::int32_t TDoc::Pixels96ToTwips(std::int32_t Px) const {
  // LayoutPpi is in both factor and divisor and cancels out: 48 pixels at 96 per inch give 720
  // twips at whatever layout density is set.
  return mulDiv(Px * LayoutPpi, TwipsPerInch, LayoutPpi * 96);
}
std::int32_t TDoc::ZoomValue(std::int32_t V) const {
  return Zoom == 100 ? V : roundedDiv(static_cast<std::int64_t>(V) * Zoom, 100);
}
std::int32_t TDoc::ZoomValue2(std::int32_t V) const {
  return Zoom2 == 100 ? V : roundedDiv(static_cast<std::int64_t>(V) * Zoom2, 100);
}
std::int32_t TDoc::FontSizeToLayoutHeight(std::int32_t HalfPoints) const {
  // An inch has 144 half-points, so 24 of them at 96 pixels per inch give 16, returned as -16.
  return -roundedDiv(static_cast<std::int64_t>(HalfPoints) * LayoutPpi, 144);
}
std::int32_t TDoc::FontSizeToPixelHeight(std::int32_t HalfPoints) const {
  const std::int32_t h = roundedDiv(static_cast<std::int64_t>(HalfPoints) * ZoomedPpiY, 144);
  // Small text is held at 3 pixels: 2 half-points at 96 pixels per inch round to 1, and -3 is
  // returned.
  return -(h < 3 ? 3 : h);
}

void TDoc::ScrollTo(TDocPoint Point) {
  ClampViewOrigin(Point);
  // The comparison comes after clamping, so scrolling further at the edge of the document causes
  // no notification or repaint.
  if (Point.X == ViewOrigin.X && Point.Y == ViewOrigin.Y) return;
  ViewOrigin = Point;
  if (DocServices().ViewScrolled) DocServices().ViewScrolled(this);
  if (Flag(mfStoreScrollOnly)) return;
  PaintDocument(*this, nullptr);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void TDoc::ClampViewOrigin(TDocPoint& Point) const {
  if (Flag(mfNoClampOrigin)) return;
  // Without a window the client area is empty: the whole extent can be scrolled.
  auto clamp = [](std::int32_t v, std::int32_t hi) { return v < 0 ? 0 : (v > hi ? (hi < 0 ? 0 : hi) : v); };
  const std::int32_t clientW = LayoutState ? LayoutState->ClientWidth : 0;
  const std::int32_t clientH = LayoutState ? LayoutState->ClientHeight : 0;
  TPage* caretPage = Caret.Page >= 0 && Caret.Page < Pages->Count ? Pages->Get<TPage>(Caret.Page) : nullptr;
  TSection* caretSection = caretPage ? caretPage->GetSection() : nullptr;
  if (ViewMode == vmPrintLayout && ZoomMode == zmTextWidth && caretSection) {
    // Text width: the text area of the caret's page starts 20 pixels into the view.
    std::int32_t left = 0, right = 0;
    GetPageMargins(caretSection->PageParams, caretPage->PageIndex, left, right);
    // The requested X is ignored in this mode. With the page at 100 and a left margin of 96
    // pixels, the origin becomes 100 + 96 - 20 = 176.
    Point.X = caretPage->PixelBounds.Left + TwipsToPixelsX(left) - 20;
  } else {
    // An extent of 1200 in a client width of 1000 allows 0 to 200. If the window is wider than the
    // extent the limit is negative and 0 is used.
    Point.X = clamp(Point.X, Extent.X - clientW);
  }
  Point.Y = clamp(Point.Y, Extent.Y - clientH);
}

void TDoc::SaveEdgeFormats(const TTextPos& Start, const TTextPos& End) {
  GetRawCharFormatAt(Start.Par, Start.Offset, EdgeFormatStart);
  GetRawCharFormatAt(End.Par, End.Offset, EdgeFormatEnd);
}

void TDoc::GetRawCharFormatAt(std::int32_t Par, std::int32_t Offset, TCharFormat& Format) const {
  Format = DefaultCharFormat;
  if (Par < 0 || Par >= GetParCount()) return;
  const TPar* p = GetPar(Par);
  const std::int32_t last = p->GetLength() - 1;
  if (Offset > last) Offset = last;
  // Format records apply to what follows them, so they are gathered from the start until the item
  // holding Offset. With "abc", a format record and "de", offset 3 is not inside the first run, so
  // the record is applied before the second run ends the walk.
  for (TContentCursor k(p->Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      if (Offset - k.Offset() < static_cast<std::int32_t>(k.Text().size())) return;
    } else if (k.IsCharRecord()) {
      if (k.Offset() == Offset) return;
    } else {
      ApplyFormatRecord(Format, k.Code(), k.Value());
    }
  }
}

void TDoc::ClearTableCache() {
  TableRangeCache.SetSize(0);
  for (std::int32_t i = 0; i < TableRowsCache->Count; ++i) delete TableRowsCache->Get<TList>(i);
  TableRowsCache->Count = 0;
}

void TDoc::RestartBackgroundSpellcheck() {
  if (Flag(mfNoSpellcheckRestart)) return;
  if (DocServices().RestartBackgroundSpellcheck) DocServices().RestartBackgroundSpellcheck(this);
}

void TDoc::ResetOccurrenceState() {
  if (Flag(mfPreviewSetsSelection)) return;
  // Tested before OccurrenceState is overwritten below, since the old value -2 is needed to set
  // the flag. A single fragment does not count.
  if (OccurrenceState == -2 && OccurrenceSelection && OccurrenceSelection->GetCount() > 1)
    SetFlag(mfOccurrencesSwitchedOff, true);
  OccurrenceState = -1;
}
