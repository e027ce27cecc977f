// Section settings applied as one operation, header and footer editing and
// automatic page numbers.
#include <algorithm>

#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"

// One shared table, created on first use with null handlers. The code below tests a handler before
// calling it: a missing break or note handler raises an exception, while the others are skipped or
// end the command.
TSectionServices& SectionServices() {
  static TSectionServices services;
  return services;
}

// The set is filled once, on the first call, and shared afterwards.
const TFieldTypeSet& PageFieldTypes() {
  static const TFieldTypeSet types = [] {
    TFieldTypeSet t;
    for (int type : {ftNumPages, ftPage, ftPageRef, ftSection, ftSectionPages}) t.set(static_cast<std::size_t>(type));
    return t;
  }();
  return types;
}

namespace {

// Gives null for a null pointer as well as for an object of another type, so one test of the
// result covers both.
TField* asField(TObject* O) { return dynamic_cast<TField*>(O); }

TPage* pageAt(TDoc& Doc, std::int32_t Index) {
  return Index >= 0 && Index < Doc.Pages->Count ? Doc.Pages->Get<TPage>(Index) : nullptr;
}

// Runs a kind's worker inside the operation being built.
bool runWorker(TDoc& Doc, std::uint8_t Kind, std::initializer_list<void*> Args) {
  // The arguments travel as untyped pointers, so their order and types must match what the worker
  // of that kind expects. They point at the caller's variables and are valid during the call only.
  // The callers in this file ignore the returned success; an exception is what makes them drop
  // their operation.
  const TOperationWorker worker = GetOperationWorker(Kind);
  if (!worker) throw EOperationUnavailable("This operation is not available.");
  TOperationArgs a;
  a.Items = Args.begin();
  a.Count = static_cast<std::int32_t>(Args.size());
  worker(Doc, a);
  return a.Success;
}

// The fields of one header or footer computed for its page, without recording.
void updatePageFields(TDoc& Doc, TField& Area, std::int32_t PageIndex) {
  UpdateHeaderFooterFields(Doc, PageIndex, Area.Range);
}

// The visible rectangle of a page's header or footer area scrolled into view.
void scrollToArea(TDoc& Doc, TPage& Page, const TField* Area) {
  // An area that is neither the header nor the footer of this page has no box, and the view stays
  // where it is.
  const TBox* box = Area == Page.HeaderField ? Page.HeaderBox : (Area == Page.FooterField ? Page.FooterBox : nullptr);
  if (!box) return;
  TPageRect r;
  GetPageRect(Doc, Page.PageIndex, r);
  const std::int32_t top = r.Top + box->PixelBounds.Top, bottom = r.Top + box->PixelBounds.Bottom;
  const std::int32_t clientH = Doc.LayoutState ? Doc.LayoutState->ClientHeight : 0;
  // Keeps up to 50 pixels clear around the area, less in a low window: a client height of 240
  // gives 30.
  const std::int32_t margin = std::min(50, clientH / 8);
  TDocPoint origin = Doc.ViewOrigin;
  // The top edge is tested first, so an area that sticks out both ways is shown from its top. With
  // an origin of 1000, a client height of 600 and a bottom of 1580, 1580 + 50 passes 1600 and the
  // origin moves to 1030. Without a layout state the height is 0 and only upward scrolling can
  // happen.
  if (top - margin < origin.Y)
    origin.Y = top - margin;
  else if (clientH > 0 && bottom + margin > origin.Y + clientH)
    origin.Y = bottom + margin - clientH;
  Doc.ScrollTo(origin);
}

// Drops an operation that failed half-way: its steps are undone.
void dropFailed(TDoc& Doc, TOperation* Op) {
  // The operation is closed before its steps are undone, and only if it is still the open one.
  // This also ends the busy state the caller began, so the caller must rethrow without calling
  // EndBusy again.
  if (Doc.CurrentOperation == Op) Doc.EndOperation();
  Op->Rollback();
  delete Op;
  TDoc::EndBusy();
}

// Commits an operation built here, or drops it when it recorded nothing or
// the document keeps no history; true when it was committed.
bool finish(TDoc& Doc, TOperation* Op) {
  // Op must not be used after this call in either case: it is deleted here or handed to the
  // document. The busy state is left for the caller to end. In a hidden document the changes made
  // are not rolled back although the result is false.
  Doc.EndOperation();
  if (Op->IsEmpty() || Doc.IsHidden()) {
    delete Op;
    return false;
  }
  Op->SnapshotAfter();
  Doc.RefreshAfterOperation();
  Doc.CommitOperation(Op);
  return true;
}

}  // namespace

void ExpandToSections(TDoc& Doc, const TFragment& Fragment, TFragment& Result) {
  // The paragraph bounds of the sections are read below and must be current.
  Doc.UpdateSectionBounds();
  TSection* first = Doc.GetPageSection(Fragment.StartPos.Par);
  TSection* last = Doc.GetSectionOfPar(Fragment.EndPos.Par);
  if (!first || !last) {
    Result = Fragment;
    return;
  }
  // A section's BreakKind describes the break at its end, so a continuous one pulls in the section
  // after it. If sections 0 and 1 end with continuous breaks and section 2 with a new page, a
  // range ending in section 0 grows to the end of section 2.
  std::int32_t i = Doc.Sections->IndexOfItem(last);
  while (i >= 0 && i + 1 < Doc.Sections->Count && Doc.Sections->Get<TSection>(i)->SectFormat.BreakKind == bkContinuous)
    ++i;
  last = Doc.Sections->Get<TSection>(i);
  // The last section's bound is limited to the paragraphs that exist before its length is asked
  // for.
  const std::int32_t lastPar = std::min(last->LastPar, Doc.GetParCount() - 1);
  MakeFragment(first->FirstPar, 0, lastPar, Doc.GetPar(lastPar)->GetLength(), Result);
}

// The ended flag is raised only when the mode was really on, so repeated calls change nothing.
void TDoc::EndMultiOvertype() {
  if (!Flag(mfMultiOvertype)) return;
  SetFlag(mfMultiOvertype, false);
  SetFlag(mfMultiOvertypeEnded, true);
}

// Turns the target into ranges first, inserting section breaks where a range does not start or end
// at one, and then applies the settings of Kind to each range. Breaks and settings share one
// operation. A given Range takes the place of Target and gets no breaks. The result tells whether
// an operation was committed.
bool TDoc::ApplySectionSettings(std::uint8_t Target, const TFragment* Range, TSectionSettings& Settings,
                                std::uint8_t Kind) {
  const TSectionServices& services = SectionServices();
  BeginBusy(this);
  auto* op = new TOperation(this, Kind == sskPage ? unPageSettings : Kind == sskNotes ? unNotes : unFormatSections);
  BeginOperation(op);
  try {
    // The target ranges, last first where breaks go in.
    std::vector<TFragment> ranges;
    auto mainRange = [this](TFragment& R) { GetMainTextRange(*this, R); };
    auto atSectionStart = [this](const TTextPos& P) {
      if (P.Offset != 0) return false;
      TSection* s = GetSectionOfPar(P.Par);
      return s && s->FirstPar == P.Par;
    };
    // A break adds a section and renumbers the paragraphs after it, so the bounds are refreshed at
    // once for the section lookups that follow.
    auto insertBreak = [&](TTextPos P) {
      if (!services.InsertSectionBreak) throw EOperationUnavailable("Section breaks cannot be inserted.");
      services.InsertSectionBreak(*this, P);
      UpdateSectionBounds();
    };
    if (Range) {
      ranges.push_back(*Range);
    } else {
      switch (Target) {
        case atWholeDocument: {
          TFragment r;
          mainRange(r);
          ranges.push_back(r);
          break;
        }
        case atThisPointForward: {
          TTextPos from = Caret;
          // A caret inside a table moves to the start of its row, so that the break goes in front
          // of the row and does not split it.
          if (IsParInTable(*this, from.Par)) {
            TFragment row;
            GetRowRange(*this, from.Par, row);
            from = row.StartPos;
          }
          if (!atSectionStart(from)) {
            insertBreak(from);
            // The break closes its paragraph and the text behind it begins the next one: a caret
            // in paragraph 5 at offset 10 gives a range from paragraph 6, offset 0.
            from = TTextPos{from.Par + 1, 0, 0, 0};
          }
          TFragment r;
          // Asked for after the break went in, so that the end takes in the added paragraph.
          mainRange(r);
          r.StartPos = from;
          ranges.push_back(r);
          break;
        }
        case atThisSection: {
          TSection* s = GetSectionOfPar(Caret.Par);
          TFragment r;
          if (s) MakeFragment(s->FirstPar, 0, s->LastPar, GetPar(s->LastPar)->GetLength(), r);
          ranges.push_back(r);
          break;
        }
        default: {
          // Selected text or selected sections: the fragments, cut to whole
          // rows where they reach into tables (selected text only).
          for (std::int32_t k = Selection->GetCount() - 1; k >= 0; --k) {
            // Works on a copy, so widening it to rows leaves the selection itself alone.
            TFragment f = *Selection->GetItem(k);
            if (Target == atSelectedText) {
              if (IsParInTable(*this, f.StartPos.Par)) {
                TFragment row;
                GetRowRange(*this, f.StartPos.Par, row);
                f.StartPos = row.StartPos;
              }
              if (IsParInTable(*this, f.EndPos.Par)) {
                TFragment row;
                GetRowRange(*this, f.EndPos.Par, row);
                f.EndPos = row.EndPos;
              }
              // Breaks around the fragment, unless it starts or ends at section boundaries.
              const std::int32_t endLength = GetPar(f.EndPos.Par)->GetLength();
              TSection* endSection = GetSectionOfPar(f.EndPos.Par);
              // An end just before the closing mark counts as the section's end too: in a
              // paragraph of length 20 both offset 19 and offset 20 do.
              const bool endsSection = endSection && endSection->LastPar == f.EndPos.Par && f.EndPos.Offset >= endLength - 1;
              // The end comes before the start, because a break at the start would move the end
              // position before it was used.
              if (!endsSection) insertBreak(f.EndPos);
              if (!atSectionStart(f.StartPos)) {
                insertBreak(f.StartPos);
                f.StartPos = TTextPos{f.StartPos.Par + 1, 0, 0, 0};
                ++f.EndPos.Par;
              }
            }
            ranges.push_back(f);
          }
          break;
        }
      }
    }
    for (TFragment& r : ranges) {
      switch (Kind) {
        case sskPage: {
          // The worker is told "selected text" whatever Target was, since the target has already
          // been resolved into this explicit range.
          TApplyToRecord target{atSelectedText, r};
          runWorker(*this, okPageParams, {&Settings.Page, &target});
          // A continuous break next to the range starts a page now.
          UpdateSectionBounds();
          // Looks at the paragraph before the range and at its last one, for paragraphs 10 to 20
          // at 9 and 20. A section that closes there with a continuous break has it changed to a
          // new page. A range from paragraph 0 gives -1, which the next test skips.
          for (const std::int32_t par : {r.StartPos.Par - 1, r.EndPos.Par}) {
            if (par < 0 || par >= GetParCount()) continue;
            TSection* s = GetSectionOfPar(par);
            if (!s || s->LastPar != par || s->SectFormat.BreakKind != bkContinuous) continue;
            // Nothing follows the last section, so its break kind is left alone.
            if (Sections->IndexOfItem(s) == Sections->Count - 1) continue;
            // The worker takes addresses of non-const values, hence the local copies.
            std::int32_t p = par;
            std::uint8_t kind = bkNewPage;
            runWorker(*this, okSectionBreak, {&p, &kind});
          }
          break;
        }
        case sskColumns: runWorker(*this, okFormatSections, {&Settings.Sect, &r}); break;
        default:
          if (!services.FormatNoteSettings) throw EOperationUnavailable("Note settings cannot be applied.");
          services.FormatNoteSettings(*this, Settings, r);
          break;
      }
    }
  } catch (...) {
    // Undoes breaks already inserted along with the settings, so a failure leaves no half-applied
    // change. It ends the busy state as well, and the rethrow skips the EndBusy below.
    dropFailed(*this, op);
    throw;
  }
  const bool changed = finish(*this, op);
  EndBusy();
  return changed;
}

void TDoc::RefreshEditedHeaderFooter() {
  TField* area = asField(EditedHeaderFooter);
  if (!area) return;
  TPage* page = pageAt(*this, EditedPage);
  // After a change of layout the page may be gone or may show another header or footer; the edited
  // one is then forgotten.
  if (!page || (page->HeaderField != area && page->FooterField != area)) {
    EditedHeaderFooter = nullptr;
  } else {
    if (Flag(mfRefreshHeaderFooterFields)) {
      PushFlag(mfNoSpellcheckRestart);
      // This has to be a copy, because the update can change the live range that is compared with
      // it afterwards.
      const TFragment before = area->Range;
      const TTextPos caret = Caret;
      updatePageFields(*this, *area, EditedPage);
      const TFragment& after = area->Range;
      // With both ends unmoved the old caret is put back. Otherwise the caret is kept only if it
      // still lies inside the area, else it goes to the start, and the selection collapses to it.
      if (TextPosEqual(before.StartPos, after.StartPos) && TextPosEqual(before.EndPos, after.EndPos)) {
        Caret = caret;
      } else {
        if (!PosInFragment(Caret, after)) Caret = after.StartPos;
        CollapseSelection(*this, 0);
      }
      PopFlag();
    }
    ReformatHeaderFooter(*page, area);
  }
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

// Makes Obj on the given page the edited area, or without Obj picks the area from the caret's
// page, and then moves caret, selection and view into it.
void TDoc::EditHeaderFooter(TField* Obj, std::int32_t Page) {
  if (SectionServices().HideNavigationWindows) SectionServices().HideNavigationWindows();
  EndMultiOvertype();
  // Both flags are taken off together by PopFlags(2) near the end, so no return may be added in
  // between.
  PushFlag(mfSelectionSwitch17);
  PushFlag(mfStoreScrollOnly);
  CollapseSelection(*this, 0);
  // The old page has to be cleared while EditedPage still names it.
  if (TPage* old = pageAt(*this, EditedPage); old && EditedHeaderFooter) ClearEditedHeaderFooter(*old);
  if (Obj) {
    // Pages are laid out on demand, so the requested one may not exist yet.
    if (Page >= Pages->Count) PaginateRange(*this, Pages->Count, Page);
    EditedHeaderFooter = Obj;
    EditedPage = Page;
    updatePageFields(*this, *Obj, Page);
  } else {
    // The caret's page and its header (its footer when the caret is in it).
    LocatePos(*this, Caret, false);
    Page = Caret.Page;
    TPage* p = pageAt(*this, Page);
    Obj = p ? p->HeaderField : nullptr;
    if (p && p->FooterField && PosInFragment(Caret, p->FooterField->Range)) Obj = p->FooterField;
    EditedHeaderFooter = Obj;
    EditedPage = Page;
  }
  if (Page >= Pages->Count) PaginateRange(*this, Pages->Count, Page);
  RestartBackgroundSpellcheck();
  TPage* page = pageAt(*this, Page);
  // When the page or the area is missing, caret and selection stay put, but the flags are still
  // popped and the window repainted.
  if (page && Obj) {
    // Formatted before scrolling, because scrollToArea reads the pixel bounds of the area's box.
    ReformatHeaderFooter(*page, Obj);
    RequestSpotlightUpdate();
    Caret = TTextPos{Obj->Range.StartPos.Par, 0, 0, 0};
    Selection->SetFragment(Caret.Par, 0, Caret.Par, 0);
    LocatePos(*this, Caret, false);
    UpdateCurrentFormat(*this);
    scrollToArea(*this, *page, Obj);
  }
  PopFlags(2);
  PaintDocument(*this, nullptr);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

// Works both ways. While an area is being edited it returns to the body text and ignores Obj and
// Page. Otherwise it saves the caret, switches the view, creates the missing headers and footers
// of the first section and hands over to EditHeaderFooter. SavedCaret matters only when leaving.
void TDoc::ToggleHeaderFooterEditing(TField* Obj, std::int32_t Page, const TTextPos& SavedCaret) {
  EndMultiOvertype();
  const TSectionServices& services = SectionServices();
  if (EditedHeaderFooter) {
    // Leaving: back to the body text.
    PushFlag(mfSelectionSwitch17);
    CollapseSelection(*this, 0);
    PopFlag();
    if (TPage* page = pageAt(*this, EditedPage)) ClearEditedHeaderFooter(*page);
    EditedHeaderFooter = nullptr;
    RestartBackgroundSpellcheck();
    // A SavedCaret without a paragraph means the caret stored on entering. The text may have
    // become shorter since, in which case the caret goes to the start of the document.
    Caret = SavedCaret.Par != NoIndex ? SavedCaret : HeaderFooterCaret;
    if (Caret.Par >= GetParCount()) Caret = TTextPos{};
    Selection->SetFragment(Caret.Par, Caret.Offset, Caret.Par, Caret.Offset);
    LocatePos(*this, Caret, false);
    UpdateCurrentFormat(*this);
    PaintDocument(*this, nullptr);
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    return;
  }
  // 1. The caret is saved; on another page it goes to that page's first body line.
  HeaderFooterCaret = Caret;
  if (Obj && Page != Caret.Page) {
    if (TPage* page = pageAt(*this, Page)) {
      if (TLine* line = page->FindFirstLine(StoriesBody)) {
        PushFlag(mfNoScrollToCaret);
        Caret = TTextPos{line->Par ? line->Par->Index : Caret.Par, line->FirstChar, Page, LastLineHint};
        PopFlag();
      }
    }
  }
  // 2. Print layout, white space shown.
  SetPrintPreview(false);
  if (ViewMode != vmPrintLayout) SetViewMode(vmPrintLayout);
  if (services.ShowWhiteSpace) services.ShowWhiteSpace(*this);
  // 3. The headers and footers of the first section, as one operation.
  BeginBusy(this);
  auto* op = new TOperation(this, unHeaderFooter);
  // Taken after the move to the target page. It is handed to the post actions below, so that the
  // caret returns here rather than staying in a newly made piece.
  const TTextPos caretBefore = Caret;
  BeginOperation(op);
  std::vector<TField*> made;
  try {
    if (services.EnsureBuiltInStyles) services.EnsureBuiltInStyles(*this, {BuiltInHeaderStyle, BuiltInFooterStyle});
    UpdateSectionBounds();
    TSection* first = Sections->Get<TSection>(0);
    // New fields are collected in a copy. The section receives the complete set through a single
    // recorded step, so undo can restore its slots together with the inserted text.
    std::array<TField*, HeaderFooterCount> headers = first->HeadersFooters;
    // Each piece is appended at the end of the document, so the missing slots end up in the text
    // from the first-page footer down to the even header.
    for (int slot = HeaderFooterCount - 1; slot >= 0; --slot) {
      if (headers[static_cast<std::size_t>(slot)]) continue;
      TField* f = InsertHeaderFooterPiece(*this);
      headers[static_cast<std::size_t>(slot)] = f;
      made.push_back(f);
      const bool header = slot == hfEvenHeader || slot == hfOddHeader || slot == hfFirstHeader;
      // The piece starts from the default paragraph format; the worker makes sure of it.
      TParFormat format = DefaultParFormat;
      TFragment range = f->Range;
      if (GetOperationWorker(okParFormat)) runWorker(*this, okParFormat, {nullptr, &range, &format});
      if (TApplyStyleWorker apply = GetApplyStyleWorker()) {
        // The styles may still be missing when no handler supplies them; the piece then keeps the
        // default format.
        const std::int32_t style = Styles->IndexOfBuiltIn(header ? BuiltInHeaderStyle : BuiltInFooterStyle);
        if (style >= 0) apply(*this, nullptr, &range, style, 1, nullptr, nullptr);
      }
    }
    // 4.
    if (!made.empty()) {
      auto* step = new TChangeSectHeadersOperation(this);
      step->Section = first;
      step->Headers = headers;
      RunStep(*this, step);
    }
  } catch (...) {
    dropFailed(*this, op);
    throw;
  }
  TPostActions& pa = GetPostActions();
  pa.CaretPos = caretBefore;
  pa.Selection->SetFragment(caretBefore.Par, caretBefore.Offset, caretBefore.Par, caretBefore.Offset);
  PushFlag(mfNoScrollToCaret);
  finish(*this, op);
  PopFlag();
  EndBusy();
  // 5.
  EditHeaderFooter(Obj, Obj ? Page : Caret.Page);
}

// Builds the piece as content records and inserts them with a step that is run here directly. An
// operation must be open to take that step.
TField* InsertHeaderFooterPiece(TDoc& Doc, std::int32_t Size) {
  auto* field = new TField(FieldKindHeaderFooter);
  // The start and end records both carry this id, which ties them to the field object.
  const std::int32_t id = Doc.Refs.Add(field);
  auto* step = new TInsDelOperation(&Doc, 0);
  AppendContentRecord(step->Content, ccFieldStart, id);
  // The size goes before the paragraph mark so that it applies to the mark.
  if (Size > 0) AppendContentRecord(step->Content, cfSize, Size);
  AppendContentRecord(step->Content, ccSpecialChar, scParagraphMark);
  AppendContentRecord(step->Content, ccFieldEnd, id);
  AppendPieceEnd(step->Content, nullptr);
  // Appended as whole paragraphs at the end of the story (the document's
  // end): inserting before another header would split that header's marks.
  const std::int32_t at = Doc.GetParCount();
  // The paragraph count is the index of the paragraph about to be added: after paragraphs 0 to 39
  // the new one is 40.
  step->StartPar = at;
  step->StartOffset = 0;
  step->ParCount = 1;
  step->Story = StoryHeadersFooters;
  Doc.PushFlag(mfInsertingHeaderFooter);
  step->Redo();
  Doc.PopFlag();
  // The range can be set only now, as the paragraph did not exist before Redo.
  MakeFragment(at, 0, at, Doc.GetPar(at)->GetLength(), field->Range);
  // The step has already been carried out, so it is only added to the open operation, not run
  // again.
  Doc.AddSubOperation(step);
  return field;
}

// Asks for the options, refuses if a target area holds other text, enters header and footer
// editing, and then records two operations: the page flags of the first section, and the page
// numbers themselves. Each is marked Chained when something was recorded before it during this
// command.
void TDoc::InsertPageNumbers() {
  const TSectionServices& services = SectionServices();
  TPageNumberOptions options;
  if (!services.PageNumbersDialog || !services.PageNumbersDialog(*this, options)) return;
  const int header[] = {hfEvenHeader, hfOddHeader, hfFirstHeader}, footer[] = {hfEvenFooter, hfOddFooter, hfFirstFooter};
  const int* slots = options.Position == 0 ? header : footer;
  UpdateSectionBounds();
  // Existing text in the target slots other than a page number stops here.
  for (std::int32_t i = 0; i < Sections->Count; ++i) {
    const TSection* s = Sections->Get<TSection>(i);
    for (int k = 0; k < 3; ++k) {
      // Checked for all sections before anything is changed, so a refusal leaves the document as
      // it was.
      const TField* area = s->HeadersFooters[static_cast<std::size_t>(slots[k])];
      if (area && HeaderFooterHasText(*this, *area)) {
        ShowInformation(
            "This document contains one or more nonempty headers or footers. Page numbers cannot be inserted "
            "automatically in the existing headers/footers because this might affect the current contents of these "
            "headers or footers badly.\r\rTo insert a page number, please\r\r a) activate the \"View | Header and "
            "Footer\" mode,\r b) place the caret within the target header or footer,\r c) use the \"Insert Page "
            "Number\" button from the \"Header/Footer\" toolbar.");
        return;
      }
    }
  }
  const std::int32_t serialBefore = GetLastOperationSerial();
  if (!EditedHeaderFooter) {
    // Besides entering the mode, this creates the missing areas of the first section, which the
    // insertion below needs. Any operation it committed is recognised by the changed serial and
    // renamed to match this command.
    ToggleHeaderFooterEditing(nullptr, Caret.Page, TTextPos{NoIndex, 0, 0, 0});
    if (GetLastOperationSerial() != serialBefore && HistoryIndex >= 0)
      GetOperation(HistoryIndex)->UndoName = unPageNumbers;
  }
  const bool recordedBefore = GetLastOperationSerial() != serialBefore;
  // The first operation: facing pages and title page of the first section.
  BeginBusy(this);
  auto* first = new TOperation(this, unPageNumbers);
  BeginOperation(first);
  try {
    TSection* s = Sections->Get<TSection>(0);
    TPageParams params = s->PageParams;
    // Inside and outside alignment need separate odd and even pages, so they turn facing pages on;
    // left, centre and right turn them off.
    const std::uint8_t facing = options.Alignment >= pnaInside ? 1 : 0;
    // Hiding the number on the first page works through a title page, whose own header and footer
    // are left without one.
    const std::uint8_t title = options.ShowOnFirstPage ? 0 : 1;
    // With both flags already right no step is run, and finish drops the empty operation.
    if (params.FacingPages != facing || params.TitlePage != title) {
      auto* step = new TChangePageParamsOperation(this);
      MakeFragment(s->FirstPar, 0, s->FirstPar, 0, step->Range);
      step->Mode = 7;
      params.FacingPages = facing;
      params.TitlePage = title;
      step->Params.Append(&params, static_cast<std::int32_t>(sizeof params));
      RunStep(*this, step);
    }
  } catch (...) {
    dropFailed(*this, first);
    throw;
  }
  if (finish(*this, first) && recordedBefore) GetOperation(HistoryIndex)->Chained = 1;
  EndBusy();
  // Compared with the serial from the very start, so it covers both the entry into editing and the
  // first operation.
  const bool recordedFirst = GetLastOperationSerial() != serialBefore;
  if (TField* edited = asField(EditedHeaderFooter)) {
    TSection* s = Sections->Get<TSection>(0);
    bool isHeader = false;
    // If the area being edited is of the other kind than the chosen position, the switch command
    // moves over: editing a header with position 1 (footer) triggers it.
    for (int k = 0; k < 3; ++k) isHeader = isHeader || s->HeadersFooters[static_cast<std::size_t>(header[k])] == edited;
    if (isHeader != (options.Position == 0) && services.ExecuteCommand) services.ExecuteCommand(*this, cmSwitchHeaderFooter);
  }
  // The second operation: a page number in every target slot of every section.
  if (!services.InsertPageNumberField) return;
  BeginBusy(this);
  auto* second = new TOperation(this, unPageNumbers);
  BeginOperation(second);
  try {
    for (std::int32_t i = Sections->Count - 1; i >= 0; --i) {
      TSection* s = Sections->Get<TSection>(i);
      for (int k = 0; k < 3; ++k) {
        const int slot = slots[k];
        TField* area = s->HeadersFooters[static_cast<std::size_t>(slot)];
        // A section without a field of its own in this slot is passed over; nothing is created for
        // it.
        if (!area) continue;
        if (slot == hfFirstHeader || slot == hfFirstFooter) {
          if (!options.ShowOnFirstPage) continue;
        }
        std::int32_t alignment = options.Alignment;
        if (options.Alignment >= pnaInside) {
          // Odd pages and even pages mirror: inside is left on odd pages, right on even ones.
          const bool odd = slot == hfOddHeader || slot == hfOddFooter || slot == hfFirstHeader || slot == hfFirstFooter;
          const bool inside = options.Alignment == pnaInside;
          // Inside gives left on odd pages and right on even ones, outside the reverse. The
          // first-page slots count as odd.
          alignment = (odd == inside) ? 0 : 2;
        }
        services.InsertPageNumberField(*this, *area, alignment);
      }
    }
  } catch (...) {
    dropFailed(*this, second);
    throw;
  }
  if (finish(*this, second) && recordedFirst) GetOperation(HistoryIndex)->Chained = 1;
  EndBusy();
}

// Stops at the first character that counts. An area with just a page field gives false, while the
// typed word in "Page 3" gives true.
bool HeaderFooterHasText(TDoc& Doc, const TField& Area) {
  // The range is cut to existing paragraphs at both ends, so an outdated one cannot read past the
  // document.
  const std::int32_t last = std::min(Area.Range.EndPos.Par, Doc.GetParCount() - 1);
  for (std::int32_t par = std::max(0, Area.Range.StartPos.Par); par <= last; ++par) {
    const TPar* p = Doc.GetPar(par);
    for (std::int32_t i = 0; i < p->GetLength(); ++i) {
      const std::uint8_t c = p->CharText().Data[i];
      if (c <= ctCellEnd || c == ctRowEnd || c == 32) continue;  // marks and spaces
      // Text inside a page-number field does not count.
      TField* f = FindFieldAt(Doc, TTextPos{par, i, 0, 0}, FieldKindCode);
      // Only the page type is let through; the result of another field, such as the page count,
      // counts as text.
      if (f && f->FieldType == ftPage) continue;
      return true;
    }
  }
  return false;
}
