#include "operations/Formatting.h"

#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"

namespace {

// The fragments a worker acts on: the range when given, else the fragments,
// else the selection.
TCompoundFragment* targetFragments(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range) {
  TCompoundFragment* f = AllocCompoundFragment();
  if (range) {
    *f->GetItem(0) = *range;
  } else {
    f->Assign(fragments ? *fragments : *doc.Selection);
    f->Normalize();
  }
  return f;
}

// A formatting change leaves the selection and the caret where they were
// (without a selection when ClearSelection is set).
void keepSelectionAndCaret(TDoc& doc, bool clearSelection) {
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = doc.Caret;
  if (clearSelection)
    pa.Selection->Clear();
  else
    pa.Selection->Assign(*doc.Selection);
}

void checkRange(const TDoc& doc, const TFragment& r) {
  if (r.StartPos.Par < 0 || r.EndPos.Par >= doc.GetParCount() || CompareTextPos(r.StartPos, r.EndPos) > 0 ||
      r.StartPos.Offset < 0 || r.EndPos.Offset < 0)
    throw EQuilloraError("Invalid text range.");
}

void parFormatWorker(TDoc& doc, TOperationArgs& a) {
  const auto* format = static_cast<const TParFormat*>(a.Arg(2));
  if (!format) throw EQuilloraError("No paragraph format to apply.");
  ApplyParFormat(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)),
                 *format);
}

void charFormatWorker(TDoc& doc, TOperationArgs& a) {
  const auto* format = static_cast<const TCharFormat*>(a.Arg(2));
  if (!format) throw EQuilloraError("No character format to apply.");
  ApplyCharFormat(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)),
                  *format, a.Byte(3));
}

void applyStyleWorker(TDoc& doc, TOperationArgs& a) {
  ApplyStyle(doc, nullptr, nullptr, a.Int(0), a.Byte(1), nullptr, nullptr);
}

void tabsWorker(TDoc& doc, TOperationArgs& a) {
  const auto* record = static_cast<const TFormatTabsRecord*>(a.Arg(0));
  if (!record) throw EQuilloraError("No tab settings to apply.");
  FormatTabs(doc, *record);
}

}  // namespace

void ApplyParFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TParFormat& Format) {
  TCompoundFragment* target = targetFragments(Doc, Fragments, Range);
  auto* step = new TFormatParsOperation(&Doc);
  std::int32_t lastPar = -1;
  std::vector<std::int32_t> pairs;
  try {
    for (std::int32_t i = 0; i < target->GetCount(); ++i) {
      const TFragment& r = *target->GetItem(i);
      checkRange(Doc, r);
      std::int32_t last = r.EndPos.Par;
      if (r.EndPos.Offset == 0 && last > r.StartPos.Par) --last;
      for (std::int32_t par = std::max(r.StartPos.Par, lastPar + 1); par <= last; ++par) {
        const TParFormat& current = Doc.GetPar(par)->ParFormat;
        pairs.clear();
        for (int f = 0; f < ParFormatFieldCount; ++f) {
          if (Format.Field(f) == FormatUnset || Format.Field(f) == current.Field(f)) continue;
          pairs.push_back(f);
          pairs.push_back(Format.Field(f));
        }
        if (!pairs.empty()) step->AddGroup(par, pairs.data(), static_cast<std::int32_t>(pairs.size() / 2));
        lastPar = par;
      }
    }
  } catch (...) {
    delete step;
    ReleaseCompoundFragment(target);
    throw;
  }
  ReleaseCompoundFragment(target);
  if (step->Changes.Size == 0) {
    delete step;
    return;
  }
  step->Redo();
  Doc.AddSubOperation(step);
  keepSelectionAndCaret(Doc, false);
}

void ApplyCharFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TCharFormat& Format,
                     std::uint8_t Flags) {
  TCompoundFragment* target = targetFragments(Doc, Fragments, Range);
  if (target->IsEmpty()) {
    ReleaseCompoundFragment(target);
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (Format.Field(f) != FormatUnset) Doc.TypingFormat.Field(f) = Format.Field(f);
    return;
  }
  try {
    for (std::int32_t i = 0; i < target->GetCount(); ++i) {
      const TFragment& r = *target->GetItem(i);
      if (IsFragmentEmpty(r)) continue;
      checkRange(Doc, r);
      auto* step = new TFormatFontOperation(&Doc);
      step->StartPar = r.StartPos.Par;
      step->StartOffset = r.StartPos.Offset;
      step->EndPar = r.EndPos.Par;
      step->EndOffset = r.EndPos.Offset;
      step->Format = Format;
      step->Redo();
      Doc.AddSubOperation(step);
    }
  } catch (...) {
    ReleaseCompoundFragment(target);
    throw;
  }
  ReleaseCompoundFragment(target);
  keepSelectionAndCaret(Doc, (Flags & 1) != 0);
}

void ApplyStyle(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, std::int32_t StyleIndex,
                std::uint8_t ByIndex, const TCharFormat* CharFormat, const TParFormat* ParFormat) {
  const TStyle* style = Doc.Styles->GetStyle(StyleIndex);
  if (!style) throw EQuilloraError(FormatMessage("The style %d does not exist.", StyleIndex));
  TParFormat parFormat = UnsetParFormat;
  TCharFormat charFormat = UnsetCharFormat;
  if (ByIndex) {
    ResolveStyleFormat(*style, &charFormat, &parFormat, rsfUnsetBase);
    if (ParFormat) parFormat = *ParFormat;
    if (CharFormat) charFormat = *CharFormat;
  }
  parFormat.StyleIndex = StyleIndex;
  ApplyParFormat(Doc, Fragments, Range, parFormat);
  if (ByIndex && !IsCharFormatUnset(charFormat)) {
    // Over whole paragraphs: the range runs to the end of its last paragraph.
    TCompoundFragment* target = AllocCompoundFragment();
    if (Range) {
      *target->GetItem(0) = *Range;
    } else {
      target->Assign(Fragments ? *Fragments : *Doc.Selection);
    }
    for (std::int32_t i = 0; i < target->GetCount(); ++i) {
      TFragment* f = target->GetItem(i);
      f->StartPos.Offset = 0;
      if (f->EndPos.Par >= 0 && f->EndPos.Par < Doc.GetParCount()) f->EndPos.Offset = Doc.GetPar(f->EndPos.Par)->GetLength();
    }
    try {
      ApplyCharFormat(Doc, target, nullptr, charFormat, 0);
    } catch (...) {
      ReleaseCompoundFragment(target);
      throw;
    }
    ReleaseCompoundFragment(target);
  }
}

void FormatTabs(TDoc& Doc, const TFormatTabsRecord& Record) {
  if (Record.DefaultTab == Doc.DefaultTabWidth && Record.TabTable == FormatUnset) return;
  const std::int32_t defaultTab = Record.DefaultTab < 1 ? DefaultTabTwips : Record.DefaultTab;
  auto* step = new TFormatTabsOperation(&Doc, defaultTab, Record.TabTable,
                                        Record.Fragments ? *Record.Fragments : *Doc.Selection);
  try {
    step->Redo();
  } catch (...) {
    delete step;
    throw;
  }
  Doc.AddSubOperation(step);
}

void RegisterFormattingWorkers() {
  SetOperationWorker(okParFormat, parFormatWorker);
  SetOperationWorker(okCharFormat, charFormatWorker);
  SetOperationWorker(okTabs, tabsWorker);
  SetOperationWorker(okApplyStyle, applyStyleWorker);
  SetApplyStyleWorker(ApplyStyle);
}
