// The Control Board's Selection page (see SelPanel.h).
#include "ui/panels/SelPanel.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/LocationPreview.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/ControlBrd.h"
#include "ui/docwindow/DocForm.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Shows the active document's selected or locked fragments as numbered one-line rows and keeps
// those rows tied to places in the document. RefreshSelectionPage turns fragments into the texts
// held by the panel, and DrawItem paints from these, while the list's own items stay blank and
// only give the row count. Hovering and double-clicking map a row number back to a fragment
// through SourceFragments, so rows and fragments must stay in the same order. A location preview
// can stand in for the selection, so the refresh pauses while one is shown and hovering reads the
// saved selection instead.
constexpr std::int32_t selectionPage = 7;
// Paragraph ends as spaces, and placeholders for what has no text.
constexpr std::uint8_t placeholderText = 9;
// Counted in offsets from the fragment's start. It keeps a refresh from extracting and comparing a
// whole long paragraph for a row that shows one line.
constexpr std::int32_t rowTextLimit = 100;

// The no-break space (0xA0) counts as blank too. Paragraph ends arrive as spaces, so trimming also
// removes those at either end of a row.
bool blank(char16_t C) { return C == u' ' || C == u'\t' || C == 0xA0; }

std::u16string trimmed(std::u16string S) {
  while (!S.empty() && blank(S.back())) S.pop_back();
  std::size_t i = 0;
  while (i < S.size() && blank(S[i])) ++i;
  return S.substr(i);
}

bool hasLockedFragments(const TDoc& Doc) { return Doc.LockedRanges && Doc.LockedRanges->Count > 0; }

bool previewShown(TDoc& Doc) { return LocationPreviewState(Doc) != 0; }

// Appends copies, so the caller's list does not depend on the source staying unchanged. A null
// source adds nothing.
void fragmentsOf(const TCompoundFragment* Source, std::vector<TFragment>& Out) {
  if (!Source) return;
  for (std::int32_t i = 0; i < Source->GetCount(); ++i) Out.push_back(*Source->GetItem(i));
}

}  // namespace

// Width measures with whatever font the caller has set, so that font must be the one used for
// drawing. With one unit per character and 8 available, "Hello world" is first cut to "Hello wo",
// then shortened until the dots fit too, giving "Hello...". If no character fits beside the dots,
// the result is "..." alone.
std::u16string FitSelectionRowText(std::u16string Text, std::int32_t Available,
                                   const std::function<std::int32_t(const std::u16string&)>& Width) {
  Text = trimmed(std::move(Text));
  bool dropped = false;
  while (!Text.empty() && Width(Text) > Available) {
    Text.pop_back();
    dropped = true;
  }
  // Text that fits whole returns here without dots; only a real cut goes on to make room for them.
  if (!dropped) return Text;
  Text = trimmed(std::move(Text));
  while (!Text.empty() && Width(Text + u"...") > Available) Text.pop_back();
  return trimmed(std::move(Text)) + u"...";
}

// Cuts a fragment to what its row can show: the part in its first paragraph, at most 100 offsets
// long. A start at offset 5 with the end in a later paragraph gives 5 to 40 if the first paragraph
// is 40 long, and 5 to 105 if it is 300 long.
TFragment SelectionRowFragment(TDoc& Doc, const TFragment& Fragment) {
  TFragment f = Fragment;
  if (f.EndPos.Par != f.StartPos.Par && f.StartPos.Par >= 0 && f.StartPos.Par < Doc.GetParCount()) {
    f.EndPos = f.StartPos;
    f.EndPos.Offset = Doc.GetPar(f.StartPos.Par)->GetLength();
  }
  f.EndPos.Offset = std::min(f.EndPos.Offset, f.StartPos.Offset + rowTextLimit);
  return f;
}

// ---- TSelListBox -----------------------------------------------------------------

const TClassInfo& TSelListBox::StaticClass() {
  static const TClassInfo info{"TSelListBox", &TListBoxEx::StaticClass(), nullptr, {}};
  return info;
}

TSelListBox::TSelListBox(TComponent* AOwner, TSelPanel* APage) : TListBoxEx(AOwner), Page(APage) {}

void TSelListBox::hover(std::int32_t Y) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  // Previews need the option switched on, no mouse capture, an active application and an enabled
  // list. They are also held back while locked fragments exist and a header or footer is being
  // edited. When a condition fails, the call falls through and ends a running preview.
  const bool can = (Options.View.Flags & hoverPreviews) && !GetCapture() && (!App || App->Active) && Enabled &&
                   !(hasLockedFragments(*doc) && doc->EditedHeaderFooter);
  if (can && ReadItemHeight() > 0) {
    // With top row 5, a row height of 32 and Y at 70, this gives 5 + 2 = row 7.
    const std::int32_t row = GetTopIndex() + Y / ReadItemHeight();
    // Passing true matters here: once the first hover has started a preview, the rows still stand
    // for the selection saved before it.
    const std::vector<TFragment> source = Page->SourceFragments(*doc, true);
    if (row >= 0 && row < Items->GetCount() && row < static_cast<std::int32_t>(source.size())) {
      BeginLocationPreview(*doc, nullptr, &source[static_cast<std::size_t>(row)], false);
      return;
    }
  }
  EndLocationPreview(*doc);
}

void TSelListBox::Dispatch(TMessage& M) {
  TListBoxEx::Dispatch(M);
  // The high word of LParam is the vertical position; the 16-bit cast keeps its sign.
  if (M.Msg == WM_MOUSEMOVE) hover(static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF));
  else if (M.Msg == cmMouseLeave || M.Msg == WM_MOUSELEAVE) {
    if (TDoc* doc = GetActiveDoc()) EndLocationPreview(*doc);
  }
}

// ---- TSelPanel -------------------------------------------------------------------

const TClassInfo& TSelPanel::StaticClass() {
  static const TClassInfo info{"TSelPanel", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TSelPanel::TSelPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Caption = new TNonDlgLabel(this);
  Caption->SetParent(this);
  Caption->Font->WriteStyle(fsBold);
  List = new TSelListBox(this, this);
  List->Style = lbOwnerDrawFixed;
  List->IntegralHeight = true;
  List->SetParent(this);
  List->WriteItemHeight(2 * std::max(1, Canvas->LineHeight()));
  // Items are blank strings, so without this handler the rows would show no text.
  List->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); };
  List->OnClick = [](TObject*) {
    if (TMainForm* main = GetMainForm()) main->InvalidateUI();
  };
  List->OnDblClick = [this](TObject*) { ListDblClick(); };
  UpdateColors();
}

void TSelPanel::UpdateColors() {
  SetColor(panelColor());
  Caption->SetColor(panelColor());
  Caption->Font->WriteColor(Empty ? clGrayText : textColor());
  List->SetColor(panelColor());
}

void TSelPanel::Layout(std::int32_t W, std::int32_t H) {
  const std::int32_t m = ScaleUI(2);
  Caption->SetPos(m, Caption->Top);
  // The lower bound of 0 keeps a very small panel from giving the list a negative size. With m =
  // 2, a width of 200 leaves 196.
  List->SetBounds(m, GetCheckBoxHeight(), std::max(0, W - 2 * m), std::max(0, H - GetCheckBoxHeight() - m));
  // Rows of two lines of the list's own text, measured once the list can
  // measure (at construction it has no font of its own yet).
  const std::int32_t rowHeight = 2 * std::max(1, List->Canvas->LineHeight());
  if (List->ReadItemHeight() != rowHeight) List->WriteItemHeight(rowHeight);
}

void TSelPanel::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TSelPanel::Dispatch(TMessage& M) {
  TCustomControl::Dispatch(M);
  // Sizes arriving before the first refresh are ignored; the refresh lays the page out itself
  // before it shows the list.
  if (M.Msg == WM_SIZE && Ready && GetActiveDoc()) Layout(Width, Height);
}

// Locked fragments take precedence over any selection. Otherwise ForPreview chooses the saved
// selection while a preview runs, and in the remaining cases the live one is read.
std::vector<TFragment> TSelPanel::SourceFragments(TDoc& Doc, bool ForPreview) {
  std::vector<TFragment> out;
  if (hasLockedFragments(Doc)) {
    for (std::int32_t i = 0; i < Doc.LockedRanges->Count; ++i) out.push_back(Doc.LockedRanges->Get<TField>(i)->Range);
  } else if (ForPreview && previewShown(Doc) && Doc.PreviewSavedSelection) {
    fragmentsOf(Doc.PreviewSavedSelection, out);
  } else {
    fragmentsOf(Doc.Selection, out);
  }
  return out;
}

std::vector<TFragment> TSelPanel::SelectedFragments() {
  std::vector<TFragment> out;
  TDoc* doc = GetActiveDoc();
  if (!doc || Empty) return out;
  const std::vector<TFragment> source = SourceFragments(*doc, true);
  for (std::int32_t i = 0; i < List->Items->GetCount() && i < static_cast<std::int32_t>(source.size()); ++i)
    if (List->MultiSelect ? List->GetSelected(i) : List->ReadItemIndex() == i) out.push_back(source[static_cast<std::size_t>(i)]);
  return out;
}

void TSelPanel::DrawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  // The list can ask for a row that has no text yet, so the index is checked against Texts and not
  // the item count.
  if (Index < 0 || Index >= static_cast<std::int32_t>(Texts.size())) return;
  TCanvas* c = List->Canvas.get();
  const bool highlighted = (State & odSelected) != 0;
  c->Brush->WriteColor(highlighted ? clHighlight : List->Color);
  c->Font->WriteColor(highlighted ? clHighlightText : (Enabled && List->Enabled ? textColor() : clGrayText));
  c->FillRect(R);
  // The previous row left the font bold. The number is drawn and measured in plain style, and bold
  // is set before the text is fitted, so each width matches what is drawn.
  c->Font->WriteStyle(0);
  const std::u16string number = std::u16string(u"") + [&] {
    std::u16string n;
    for (char ch : std::to_string(Index + 1)) n.push_back(static_cast<char16_t>(ch));
    return n;
  }() + u". ";
  const std::int32_t line = c->LineHeight();
  // Centres one line in the row: top 40, bottom 72 and line height 16 give 48.
  const std::int32_t y = R.top + (R.bottom - R.top - line) / 2;
  c->TextOutW(R.left + 3, y, number);
  const std::int32_t x = R.left + c->TextWidthW(number) + 3;
  c->Font->WriteStyle(fsBold);
  const std::u16string text = FitSelectionRowText(Texts[static_cast<std::size_t>(Index)], R.right - x - 3,
                                                  [c](const std::u16string& S) { return c->TextWidthW(S); });
  c->TextOutW(x, y, text);
}

void TSelPanel::ListDblClick() {
  TDoc* doc = GetActiveDoc();
  if (!doc || Empty) return;
  // 1. A preview running: its place is dropped, the selection saved for it
  // comes back (the caret moves below).
  if (previewShown(*doc)) {
    EndLocationPreview(*doc);
    UpdateCurrentFormat(*doc);
    if (TMainForm* main = GetMainForm()) main->InvalidateUI();
  }
  // 2.
  const bool locked = hasLockedFragments(*doc);
  if (locked && doc->EditedHeaderFooter) CommandManager().Execute(cmLeaveHeaderFooter);
  // Read only after the preview has ended and any header or footer has been left, so the live
  // selection is the right source.
  const std::vector<TFragment> source = SourceFragments(*doc, false);
  const std::int32_t row = List->ReadItemIndex();
  if (row < 0 || row >= static_cast<std::int32_t>(source.size())) return;
  const TTextPos at = source[static_cast<std::size_t>(row)].StartPos;
  // 3. The flags are restored on every way out.
  doc->PushFlag(mfStoreScrollOnly);
  doc->PushFlag(mfNoScrollToCaret);
  try {
    // The selection stays (its rows with it); locked fragments are fields
    // that no caret move touches.
    MoveCaretTo(*doc, at.Par, at.Offset, 0, 0);
  } catch (...) {
    doc->PopFlags(2);
    throw;
  }
  // Drops only mfNoScrollToCaret, the last one pushed. The explicit scroll below then runs with
  // mfStoreScrollOnly still in force.
  doc->PopFlag();
  try {
    ScrollCaretIntoView(*doc, 1);
  } catch (...) {
    doc->PopFlag();
    throw;
  }
  doc->PopFlag();
  // 4.
  RepaintDocument(*doc);
  if (doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
}

// ---- the refresher ---------------------------------------------------------------

void RefreshSelectionPage(TSelPanel& Page) {
  TDoc* doc = GetActiveDoc();
  if (!doc || previewShown(*doc)) return;
  Page.Ready = true;
  doc->UpdateFieldIndex();
  const bool locked = hasLockedFragments(*doc);
  // 2.
  if (!HasSelection(*doc) && !locked) {
    // Does nothing if the empty state is already shown. Texts and the items are kept, so the same
    // selection coming back needs no rebuild.
    if (!Page.Empty || Page.List->Visible) {
      Page.Empty = true;
      Page.Caption->Font->WriteStyle(0);
      Page.Caption->SetText("<No selected fragments>");
      Page.UpdateColors();
      Page.List->Hide();
    }
    return;
  }
  // 3, 4.
  const bool wasEmpty = Page.Empty;
  Page.Empty = false;
  const std::vector<TFragment> source = Page.SourceFragments(*doc, false);
  // Several rows can be picked only among locked fragments; SelectedFragments reads the list
  // according to this mode.
  if (Page.List->MultiSelect != locked) Page.List->WriteMultiSelect(locked);
  const std::string caption = std::string(locked ? "Locked fragments (" : "Selected fragments (") +
                              std::to_string(source.size()) + "):";
  if (wasEmpty || Page.Caption->GetText() != caption) {
    Page.Caption->Font->WriteStyle(fsBold);
    Page.Caption->SetText(caption);
    Page.UpdateColors();
  }
  // 5.
  std::vector<std::u16string> texts;
  texts.reserve(source.size());
  // Fewer old texts than fragments counts as a change at once, which also keeps the comparison
  // below from indexing past the end of Page.Texts. A shrinking list is caught by the size checks
  // after the loop.
  bool changed = Page.Texts.size() < source.size();
  for (std::size_t i = 0; i < source.size(); ++i) {
    std::u16string text;
    GetFragmentText(*doc, SelectionRowFragment(*doc, source[i]), placeholderText, text);
    if (!changed && Page.Texts[i] != text) changed = true;
    texts.push_back(std::move(text));
  }
  // 6.
  const std::int32_t count = static_cast<std::int32_t>(texts.size());
  if (changed || count != Page.List->Items->GetCount() || texts.size() != Page.Texts.size()) {
    Page.Texts = std::move(texts);
    ++Page.Rebuilds;
    TStrings& items = *Page.List->Items;
    // Since the items are all blank, only their number is adjusted, and it does not matter which
    // are deleted. The explicit Invalidate is needed because a changed text with an equal count
    // touches no item.
    items.SetUpdateState(true);
    while (items.GetCount() > count) items.Delete(0);
    while (items.GetCount() < count) items.Add("");
    items.SetUpdateState(false);
    Page.List->Invalidate();
  }
  // 7.
  if (!Page.List->Visible) {
    Page.Layout(Page.Width, Page.Height);
    Page.List->Show();
  }
}

// Gives null if the board's entry holds no page or one of another type, so callers must check.
TSelPanel* SelectionPage() { return dynamic_cast<TSelPanel*>(ControlBoardPage(selectionPage)); }
