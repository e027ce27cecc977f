#include "ui/panels/find/FindReplace.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Deletion.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/find/DocSearchText.h"

bool FindMessagePump = true;

TFindServices& FindServices() {
  static TFindServices services;
  return services;
}

namespace {

TTextPos MakePos(std::int32_t par, std::int32_t offset) {
  TTextPos p;
  p.Par = par;
  p.Offset = offset;
  return p;
}

std::int32_t ParLength(const TDoc& doc, std::int32_t par) {
  return par >= 0 && par < doc.GetParCount() ? doc.GetPar(par)->GetLength() : 0;
}

// An end at a paragraph's length (after its mark) becomes offset 0 of the
// next paragraph; the last paragraph of a story has no mark to be after, and
// its end stays where it is.
TTextPos Normalized(const TDoc& doc, TTextPos p) {
  if (p.Par >= 0 && p.Par < doc.GetParCount() && p.Offset >= ParLength(doc, p.Par) &&
      p.Par != doc.GetStoryLastPar(doc.GetStoryOfPar(p.Par)))
    return MakePos(p.Par + 1, 0);
  return p;
}

// An end at offset 0 of a later paragraph than Start becomes the end (after the mark) of the one before.
TTextPos EndInItsParagraph(const TDoc& doc, const TTextPos& start, TTextPos end) {
  if (end.Offset == 0 && end.Par > start.Par) return MakePos(end.Par - 1, ParLength(doc, end.Par - 1));
  return end;
}

std::int32_t StyleIndexOf(const TDoc& doc, const std::u16string& name) {
  if (name.empty() || !doc.Styles) return -1;
  std::string utf8;
  WideToUtf8(name, utf8);
  return doc.Styles->IndexOfDisplayName(utf8);
}

bool Cancelled() { return (CommandManagerFlags & cmfCancelRequested) != 0; }

// When the find module last processed messages (the layer's clock), and the
// checks left before the clock is read again (reading it costs more than a step).
DWORD lastPump = 0;
std::int32_t checksBeforeClock = 0;
constexpr std::int32_t ChecksPerClockRead = 256;

void PumpWhenDue(TDoc& doc) {
  if (--checksBeforeClock > 0) return;
  checksBeforeClock = ChecksPerClockRead;
  if (GetTickCount() - lastPump >= FindPumpInterval) PumpFindMessages(doc);
}

// ---- the replacement --------------------------------------------------------------

TTextPos StartOf(const TToken& t) { return MakePos(t.StartPar, t.StartOffset); }
TTextPos EndOf(const TToken& t) { return MakePos(t.EndPar, t.EndOffset); }
void SetRange(TToken& t, const TTextPos& start, const TTextPos& end) {
  t.StartPar = start.Par;
  t.StartOffset = start.Offset;
  t.EndPar = end.Par;
  t.EndOffset = end.Offset;
}
bool MatchEmpty(const TToken& t) { return CompareTextPos(StartOf(t), EndOf(t)) >= 0; }
TFragment PlacedRange(const TToken& t) {
  TFragment f;
  f.StartPos = MakePos(t.SavedA.StartPar, t.SavedA.StartOffset);
  f.EndPos = MakePos(t.SavedA.EndPar, t.SavedA.EndOffset);
  return f;
}
void SetPlacedRange(TToken& t, const TFragment& f) {
  t.SavedA.StartPar = f.StartPos.Par;
  t.SavedA.StartOffset = f.StartPos.Offset;
  t.SavedA.EndPar = f.EndPos.Par;
  t.SavedA.EndOffset = f.EndPos.Offset;
}

// Where a position lies after Range was replaced by the text from its start to NewEnd.
TTextPos Shifted(const TTextPos& pos, const TFragment& range, const TTextPos& newEnd) {
  if (CompareTextPos(pos, range.StartPos) < 0) return pos;
  if (CompareTextPos(pos, range.EndPos) < 0) return newEnd;
  if (pos.Par == range.EndPos.Par) return MakePos(newEnd.Par, newEnd.Offset + (pos.Offset - range.EndPos.Offset));
  return MakePos(pos.Par + (newEnd.Par - range.EndPos.Par), pos.Offset);
}

// The plain-text character a Replace pattern code stands for.
char16_t PlainTextChar(std::uint16_t code) {
  switch (code) {
    case PatternCode::ParagraphMark: return 13;
    case PatternCode::ColumnBreak: return 15;
    case PatternCode::LineBreak: return 11;
    case PatternCode::PageBreak: return 12;
    case PatternCode::Tab: return 9;
    case PatternCode::NoBreakSpace: return 160;
    case PatternCode::NoBreakHyphen: return 16;
    case PatternCode::EmDash: return 151;
    case PatternCode::EnDash: return 150;
    case PatternCode::OptionalHyphen: return 31;
    case PatternCode::EnSpace: return 8194;
    case PatternCode::EmSpace: return 8195;
    case PatternCode::QuarterEmSpace: return 8197;
    default: return static_cast<char16_t>(code);
  }
}

void AppendUtf16(TMemory& m, std::u16string_view text) {
  for (char16_t c : text) {
    m.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
    m.AppendByte(static_cast<std::uint8_t>(c >> 8));
  }
}

// The clipboard's text; empty when it holds none.
std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    const auto* chars = static_cast<const char16_t*>(GlobalLock(data));
    if (chars) {
      const std::size_t n = GlobalSize(data) / sizeof(char16_t);
      std::size_t len = 0;
      while (len < n && chars[len] != 0) ++len;
      text.assign(chars, len);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The field marks of a range of the match that is replaced (a note reference
// right after the found word, a bookmark ending with it) leave the text
// before the range is removed and come back after the new text; a field that
// spans exactly the range keeps spanning what replaces it. The removal alone
// would carry them off with the text.
class TReplacedMarks {
 public:
  TReplacedMarks(TDoc& doc, const TFragment& range) : marks_(doc, true), start_(range.StartPos) {
    doc.PushFlag(mfKeepSpanningField);
    try {
      marks_.Lift(range.StartPos, range.EndPos, 0);
    } catch (...) {
      doc.PopFlag();
      throw;
    }
    doc.PopFlag();
  }
  // Marks at the range's start stay there; the others follow the new text's end.
  void Restore(const TTextPos& newEnd) { marks_.Restore(start_, newEnd); }

 private:
  TFieldMarksBracket marks_;
  TTextPos start_;
};

// The walk of step 4: the Replace pattern's elements against the tracked
// elements of the match.
class TReplacer {
 public:
  TReplacer(TDoc& doc, TToken& root, const TCharFormat& merged) : doc_(doc), root_(root), merged_(merged) {}

  std::vector<TToken*> Tracked;
  TTextPos Caret;

  void Run(const TToken& replace) {
    const std::size_t n = replace.Elements.size();
    std::size_t j = 0;
    while (j < n || i_ < Tracked.size()) {
      if (j >= n) {
        DeleteRest();
        break;
      }
      const TToken& e = *replace.Elements[j];
      if (e.Kind == tkChar && e.Code == PatternCode::ClipboardText) {
        InsertText(ClipboardText(), false);
        ++j;
      } else if (e.Kind == tkChar) {
        std::u16string text;
        for (; j < n && replace.Elements[j]->Kind == tkChar && replace.Elements[j]->Code != PatternCode::ClipboardText;
             ++j)
          text += PlainTextChar(replace.Elements[j]->Code);
        InsertText(text, true);
      } else {
        if (e.Kind == tkBackRef) BackReference(e);
        ++j;
      }
    }
  }

 private:
  // Every tracked element from i on that is not placed and does not start
  // before Range follows the replacement of Range by the text up to NewEnd.
  void Adjust(const TFragment& range, const TTextPos& newEnd) {
    for (std::size_t k = i_; k < Tracked.size(); ++k) {
      TToken& t = *Tracked[k];
      if (t.Placed || CompareTextPos(StartOf(t), range.StartPos) < 0) continue;
      SetRange(t, Shifted(StartOf(t), range, newEnd), Shifted(EndOf(t), range, newEnd));
    }
  }

  void DeleteRest() {
    if (i_ >= Tracked.size()) return;
    const TTextPos start = StartOf(*Tracked[i_]);
    TTextPos end = start;
    for (std::size_t k = i_; k < Tracked.size(); ++k)
      if (CompareTextPos(EndOf(*Tracked[k]), end) > 0) end = EndOf(*Tracked[k]);
    TFragment range;
    range.StartPos = start;
    range.EndPos = end;
    if (!IsFragmentEmpty(range)) {
      const std::vector<TField*> notes = NoteReferencesIn(doc_, range.StartPos, range.EndPos);
      TReplacedMarks marks(doc_, range);
      DeleteRange(doc_, range, 0);
      marks.Restore(range.StartPos);
      DeleteNoteTexts(doc_, notes);
    }
    i_ = Tracked.size();
  }

  // Text at the caret: a run of the Replace pattern's characters overwrites the
  // tracked text that the pattern does not need any more; the clipboard's
  // text is pasted at the caret.
  void InsertText(const std::u16string& text, bool overwrite) {
    TFragment range;
    range.StartPos = Caret;
    range.EndPos = Caret;
    if (overwrite) {
      std::size_t k = i_;
      for (; k < Tracked.size(); ++k) {
        const TToken& t = *Tracked[k];
        if (t.Placed) continue;
        if (t.CaptureWanted) break;
        if (CompareTextPos(EndOf(t), range.EndPos) > 0) range.EndPos = EndOf(t);
      }
      i_ = k;
    }
    if (text.empty() && IsFragmentEmpty(range)) return;
    TMemory m;
    AppendUtf16(m, text);
    TTextPos newEnd = Caret;
    if (IsFragmentEmpty(range)) {
      if (!text.empty()) newEnd = InsertPlainText(doc_, m, Caret, ifUnicodeText);
    } else {
      // The new text takes the format of the text it replaces.
      TCharFormat replaced;
      doc_.GetRawCharFormatAt(range.StartPos.Par, range.StartPos.Offset, replaced);
      const std::vector<TField*> notes = NoteReferencesIn(doc_, range.StartPos, range.EndPos);
      TReplacedMarks marks(doc_, range);
      DeleteRange(doc_, range, 0);
      if (!text.empty()) newEnd = InsertPlainText(doc_, m, Caret, ifUnicodeText, &replaced);
      marks.Restore(newEnd);
      // A whole note reference replaced takes its note's text along.
      DeleteNoteTexts(doc_, notes);
    }
    Adjust(range, newEnd);
    if (overwrite && !IsCharFormatUnset(merged_)) {
      // A new paragraph mark at the end keeps its own format.
      TFragment inserted;
      inserted.StartPos = Caret;
      inserted.EndPos = newEnd;
      if (inserted.EndPos.Offset == 0 && inserted.EndPos.Par > inserted.StartPos.Par)
        inserted.EndPos = MakePos(newEnd.Par - 1, ParLength(doc_, newEnd.Par - 1) - 1);
      if (CompareTextPos(inserted.StartPos, inserted.EndPos) < 0) ApplyCharFormat(doc_, nullptr, &inserted, merged_, 0);
    }
    Caret = newEnd;
  }

  bool IsTracked(const TToken* g) const { return std::find(Tracked.begin(), Tracked.end(), g) != Tracked.end(); }

  void BackReference(const TToken& ref) {
    TToken* g = nullptr;
    if (ref.GroupIndex < 0)
      g = &root_;
    else if (static_cast<std::size_t>(ref.GroupIndex) < root_.Groups.size())
      g = root_.Groups[static_cast<std::size_t>(ref.GroupIndex)];
    if (!g) return;
    if (g->Placed) {
      // Another copy, taken from where the group's text now lies.
      CopyTo(PlacedRange(*g));
      return;
    }
    if (MatchEmpty(*g)) return;
    TFragment source;
    source.StartPos = StartOf(*g);
    source.EndPos = EndOf(*g);
    if (i_ < Tracked.size() && Tracked[i_] == g) {
      // The next tracked text stays where it is.
      SetPlacedRange(*g, source);
      Caret = Normalized(doc_, source.EndPos);
      ++i_;
    } else if (!IsTracked(g)) {
      // A group of the context is left in place: its text is copied.
      CopyTo(source);
      SetPlacedRange(*g, source);
    } else {
      Adjust(source, source.StartPos);
      TFragment at;
      at.StartPos = Caret;
      at.EndPos = Caret;
      const TFragment placed = CopyRangeTo(doc_, source, Caret, crMove);
      SetPlacedRange(*g, placed);
      Adjust(at, placed.EndPos);
      Caret = placed.EndPos;
    }
    g->Placed = true;
  }

  void CopyTo(const TFragment& source) {
    if (IsFragmentEmpty(source)) return;
    TFragment at;
    at.StartPos = Caret;
    at.EndPos = Caret;
    const TFragment placed = CopyRangeTo(doc_, source, Caret, 0);
    Adjust(at, placed.EndPos);
    Caret = placed.EndPos;
  }

  TDoc& doc_;
  TToken& root_;
  const TCharFormat& merged_;
  std::size_t i_ = 0;
};

// The document's search scope follows the replacement of Found by the text up to End.
void AdjustScope(TDoc& doc, const TFragment& found, const TTextPos& end) {
  TFragment inserted;
  inserted.StartPos = found.StartPos;
  inserted.EndPos = end;
  TCompoundFragment& scope = *doc.FindSelection;
  if (scope.GetCount() > 0) {
    scope.AdjustForReplace(found, inserted);
    scope.Normalize();
    TFragment whole;
    GetMainAndNotesRange(doc, whole);
    TFragment& last = *scope.GetItem(scope.GetCount() - 1);
    if (CompareTextPos(last.EndPos, whole.EndPos) > 0) last.EndPos = whole.EndPos;
    if (last.EndPos.Par >= 0 && last.EndPos.Par < doc.GetParCount())
      last.EndPos.Offset = std::min(last.EndPos.Offset, ParLength(doc, last.EndPos.Par));
  }
  if (doc.IsSearchStartSet()) doc.SearchStart->AdjustForReplace(found, inserted);
}

}  // namespace

void PumpFindMessages(TDoc& Doc) {
  RegisterEscapeHotKey();
  Doc.PushFlag(mfOperationRunning);
  // While the search pumps, Escape asks it to stop and the timers wait.
  const bool wasLong = (CommandManagerFlags & cmfLongOperation) != 0;
  CommandManagerFlags |= cmfLongOperation;
  struct TRestore {
    TDoc& Doc;
    bool WasLong;
    ~TRestore() {
      Doc.PopFlag();
      if (!WasLong) CommandManagerFlags &= ~cmfLongOperation;
      lastPump = GetTickCount();
    }
  } restore{Doc, wasLong};
  if (App) App->ProcessPendingMessages();
  if (FindServices().RestoreWaitCursor) FindServices().RestoreWaitCursor();
}

void FindFrom(TDoc& Doc, const TTextPos& From, const TTextPos& Limit, TFindResult& Result, std::int32_t ProgressBase,
              bool ShowProgress, TDocSearchText* View) {
  Result = {};
  if (!FindPattern || Cancelled()) return;
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  TDocSearchText local(Doc);
  TDocSearchText& view = View ? *View : local;
  TSearchContext c;
  c.Text = &view;
  c.Root = FindPattern.get();
  c.Exact = (FindWindowState.FindTextFlags & ftfExactMatch) != 0;
  c.Backward = (FindWindowState.FindTextFlags & ftfBackward) != 0;
  const TFindFormat& format = FindWindowState.FindFormats[0];
  SetSearchFormats(c, format, StyleIndexOf(Doc, format.StyleName));
  c.TwipsToUnits100 = [](std::int32_t twips) { return TwipsToUnits100(twips, Options.General.Measurements); };
  // The scope: its fragments, or the main text and notes while it has none.
  TCompoundFragment& scope = *Doc.FindSelection;
  TFragment bounds;
  if (scope.GetCount() == 0 || scope.IsEmpty())
    GetMainAndNotesRange(Doc, bounds);
  else
    scope.GetBounds(bounds);
  c.FirstPar = bounds.StartPos.Par;
  c.LastPar = bounds.EndPos.Par;
  c.Confined = Doc.SearchScopeMode != 0;
  c.InSearchScope = [&scope](const TSearchPos& p) {
    return PosInCompoundFragmentInclusive(MakePos(p.Par, p.Offset), scope);
  };
  if (ShowProgress && FindServices().SetProgress) {
    c.Progress = FindServices().SetProgress;
    c.ProgressBase = ProgressBase;
  }
  c.CancelWhen = Cancelled;
  if (FindMessagePump) c.Pump = [&Doc] { PumpWhenDue(Doc); };
  TFindResult whole;
  if (ScanText(c, {From.Par, From.Offset}, {Limit.Par, Limit.Offset}, Result, &whole))
    MakeFragment(whole.StartPar, whole.StartOffset, whole.EndPar, whole.EndOffset, Doc.LastMatch);
}

void ReplaceFound(TDoc& Doc, const TFragment& Found) {
  TDoc::BeginBusy(&Doc);
  struct TBusy {
    ~TBusy() { TDoc::EndBusy(); }
  } busy;
  TOperation* operation = Doc.CurrentOperation;
  const std::int32_t stepsBefore = operation ? operation->Steps->Count : 0;
  TFragment found = Found;
  found.EndPos = Normalized(Doc, found.EndPos);
  const TFindFormat& replaceFormat = FindWindowState.FindFormats[1];
  TToken& root = *FindPattern;
  const TToken& replace = *ReplacePattern;

  TFragment range = found;  // what the Replace format applies to
  if (!replace.Elements.empty() || replaceFormat.IsEmpty()) {
    // The format common to the whole match, context included.
    TCharFormat merged;
    TFragment whole = Doc.LastMatch;
    whole.EndPos = Normalized(Doc, whole.EndPos);
    GetCharFormatOfFragments(Doc, nullptr, whole, merged);
    TReplacer replacer(Doc, root, merged);
    root.Placed = false;
    for (auto& e : root.Elements) e->Placed = false;
    if (root.CaptureWanted) {
      SetRange(root, found.StartPos, found.EndPos);
      replacer.Tracked.push_back(&root);
    } else {
      const std::int32_t n = root.ElementCount();
      const std::int32_t first = root.FirstBar != NoBar && root.FirstBar > 0 ? root.FirstBar : 0;
      const std::int32_t last = root.SecondBar != NoBar && root.SecondBar > 0 ? root.SecondBar : n;
      for (std::int32_t k = first; k < last && k < n; ++k) {
        TToken& e = root.Element(k);
        SetRange(e, Normalized(Doc, StartOf(e)), Normalized(Doc, EndOf(e)));
        if (!MatchEmpty(e)) replacer.Tracked.push_back(&e);
      }
    }
    replacer.Caret = found.StartPos;
    Doc.Caret = found.StartPos;
    Doc.Selection->Clear();
    replacer.Run(replace);
    const TTextPos end = replacer.Caret;
    AdjustScope(Doc, found, end);
    range.StartPos = found.StartPos;
    range.EndPos = EndInItsParagraph(Doc, found.StartPos, end);
    Doc.Caret = end;
  }
  if (!replaceFormat.IsEmpty() && !IsFragmentEmpty(range)) {
    const std::int32_t style = StyleIndexOf(Doc, replaceFormat.StyleName);
    if (style >= 0) ApplyStyle(Doc, nullptr, &range, style, 1, nullptr, nullptr);
    if (replaceFormat.ParPartSet()) ApplyParFormat(Doc, nullptr, &range, replaceFormat.ParFormat);
    if (replaceFormat.CharPartSet()) ApplyCharFormat(Doc, nullptr, &range, replaceFormat.CharFormat, 0);
    Doc.Caret = Normalized(Doc, range.EndPos);
  }
  // The operation is never empty.
  if (operation && operation->Steps->Count == stepsBefore) {
    auto* step = new TNullOperation(&Doc);
    step->Page = Doc.Caret.Page;
    RunStep(Doc, step);
  }
  TPostActions& post = Doc.GetPostActions();
  post.Selection->Clear();
  post.CaretPos = Doc.Caret;
}

void ReplaceFoundAsOperation(TDoc& Doc, const TFragment& Found) {
  Doc.PushFlag(mfFindRunning);
  try {
    RunAsOperation(Doc, unFindReplace, [&] { ReplaceFound(Doc, Found); });
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}
