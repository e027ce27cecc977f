// Small document services: the default language, outline levels, locked
// text, field codes and the way back to the last edit.
#include "operations/DocumentSettings.h"

#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/StructSteps.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "operations/FieldResults.h"
#include "operations/Formatting.h"
#include "operations/TocStyles.h"

namespace {

void defaultLanguageWorker(TDoc& doc, TOperationArgs& a) { ChangeDefaultLanguage(doc, a.Int(0)); }

void lockSelectionWorker(TDoc& doc, TOperationArgs& a) { LockSelection(doc, static_cast<const TList*>(a.Arg(0))); }

void fieldCodesWorker(TDoc& doc, TOperationArgs& a) {
  const auto* fields = static_cast<const TList*>(a.Arg(0));
  const auto* switches = static_cast<const TWideStringList*>(a.Arg(2));
  // Both lists must be present, but the switch list may be shorter than the field list.
  if (!fields || !switches) throw EQuilloraError("No fields to change.");
  ChangeFieldCodes(doc, *fields, a.Byte(1), *switches);
}

// The template of the document's format, freed afterwards unless the shell keeps it.
struct TTemplateDoc {
  TDoc* Doc = nullptr;
  bool Shared = false;
  explicit TTemplateDoc(TDoc& doc) {
    if (FileServices().LoadTemplate) Doc = FileServices().LoadTemplate(doc.Format, Shared);
  }
  ~TTemplateDoc() {
    // Without a template Doc is nil and the delete has no effect.
    if (!Shared) delete Doc;
  }
  TTemplateDoc(const TTemplateDoc&) = delete;
  TTemplateDoc& operator=(const TTemplateDoc&) = delete;
};

// Header and footer styles come with the tab stops of the text width; the
// others as EnsureBuiltInStyles brings them.
void ensureBuiltInStyles(TDoc& doc, std::initializer_list<std::int32_t> ids) {
  // The header and footer styles are only noted in the loop and brought in by one call afterwards,
  // even when both ids are asked for.
  bool headerFooter = false;
  for (const std::int32_t id : ids) {
    if (id == bsHeader || id == bsFooter) {
      headerFooter = true;
      continue;
    }
    EnsureBuiltInStyles(doc, {id});
  }
  if (headerFooter) EnsureHeaderFooterStyles(doc);
}

void applyLevelOnly(TDoc& doc, const TFragment& range, std::int32_t level) {
  // Every other property stays unset, so that only the outline level is applied.
  TParFormat f = UnsetParFormat;
  f.OutlineLevel = level;
  ApplyParFormat(doc, nullptr, &range, f);
}

}  // namespace

void ChangeDefaultLanguage(TDoc& Doc, std::int32_t Language) {
  if (Language == Doc.DocCharFormat.Language || !Doc.CurrentOperation) return;
  auto* step = new TChangeDefLangOperation(&Doc);
  step->Language = Language;
  RunStep(Doc, step);
  // The text does not change, so the caret and selection after the operation are the present ones.
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
}

bool EnsureBuiltInStyles(TDoc& Doc, std::initializer_list<std::int32_t> Ids) {
  std::vector<std::int32_t> missing;
  for (std::int32_t id : Ids)
    if (Doc.Styles->IndexOfBuiltIn(id) < 0) missing.push_back(id);
  if (missing.empty()) return true;
  // The import works on a copy of the style sheet; the document's own sheet changes only through
  // FormatDocumentStyles below, and a copy that is not needed is freed on return.
  auto sheet = std::make_unique<TStyleList>(&Doc);
  sheet->Refs = Doc.Styles->Refs;
  sheet->Assign(*Doc.Styles);
  TTemplateDoc templ(Doc);
  bool all = true;
  for (std::int32_t id : missing) {
    TImportStylesInfo info;
    // The template's version of a style is preferred; the built-in styles serve only when there is
    // no template or it lacks the id.
    std::int32_t at = templ.Doc ? templ.Doc->Styles->IndexOfBuiltIn(id) : -1;
    if (at >= 0) {
      info.Mode = 1;
      info.Source = templ.Doc->Styles;
    } else {
      info.Source = GetStyleManager()->BuiltInStyles.get();
      at = info.Source->IndexOfBuiltIn(id);
    }
    // A style found nowhere makes the result false, but the remaining ids are still tried.
    if (at < 0) {
      all = false;
      continue;
    }
    info.ToImport.AddInt(at);
    if (!sheet->ImportStyles(info, false)) {
      all = false;
      continue;
    }
    // A list of the template means nothing in this document.
    if (const std::int32_t index = sheet->IndexOfBuiltIn(id); index >= 0) sheet->GetStyle(index)->ParFormat.List = FormatUnset;
  }
  // An unchanged count means that nothing was imported, so no formatting step is made.
  if (sheet->Count() == Doc.Styles->Count()) return all;
  auto* styleInfo = new TFormatStyleListInfo();
  // Ownership of the new sheet passes to the style info here.
  styleInfo->NewStyles = sheet.release();
  FormatDocumentStyles(Doc, nullptr, nullptr, styleInfo);
  return all;
}

void SetOutlineLevel(TDoc& Doc, std::int32_t FirstPar, std::int32_t LastPar, std::int32_t Level) {
  if (FirstPar < 0 || LastPar >= Doc.GetParCount() || FirstPar > LastPar || Level < 0 || Level > 9)
    throw EQuilloraError("Invalid outline level change.");
  TFragment range;
  // The end at offset 1 keeps the range from being empty when FirstPar and LastPar are the same.
  MakeFragment(FirstPar, 0, LastPar, 1, range);
  // The first paragraph's style and level decide the way taken for the whole range.
  const TParFormat& first = Doc.GetPar(FirstPar)->ParFormat();
  const TStyle* style = Doc.Styles->GetStyle(first.StyleIndex);
  if (Level == 9) {
    // A style that brings a heading level of its own is replaced by the style at index 0; one
    // without a level, or with level 9, is kept.
    if (style && style->ParFormat.OutlineLevel != FormatUnset && style->ParFormat.OutlineLevel != 9)
      ApplyStyle(Doc, nullptr, &range, 0, 1, nullptr, nullptr);
    // The format is read again because ApplyStyle may just have changed it; the level is set
    // directly only if the first paragraph is still not at 9.
    if (Doc.GetPar(FirstPar)->ParFormat().OutlineLevel != 9) applyLevelOnly(Doc, range, 9);
    return;
  }
  if (style && style->IsHeading()) {
    // Built-in heading ids are one above the level: level 2 asks for id 3. The index is looked up
    // after this call, since the style may only now have been added.
    EnsureBuiltInStyles(Doc, {Level + 1});
    const std::int32_t heading = Doc.Styles->IndexOfBuiltIn(Level + 1);
    if (heading >= 0) {
      ApplyStyle(Doc, nullptr, &range, heading, 1, nullptr, nullptr);
    } else {
      applyLevelOnly(Doc, range, Level);
    }
    return;
  }
  const std::int32_t current = first.OutlineLevel;
  if (style && current >= 0 && current < 9) {
    const std::string& name = style->Name;
    // Handles numbered style families that are not built-in headings. A style named "Chapter1" at
    // level 0 ends in '1' + 0, so for Level 2 the sibling "Chapter3" is tried. It is used only if
    // it exists and its own outline level is 2; otherwise the level alone is applied.
    if (!name.empty() && name.back() == static_cast<char>('1' + current)) {
      const std::string sibling = name.substr(0, name.size() - 1) + static_cast<char>('1' + Level);
      const std::int32_t index = Doc.Styles->IndexOfName(sibling);
      if (const TStyle* s = Doc.Styles->GetStyle(index); s && s->ParFormat.OutlineLevel == Level) {
        ApplyStyle(Doc, nullptr, &range, index, 1, nullptr, nullptr);
        return;
      }
    }
  }
  applyLevelOnly(Doc, range, Level);
}

void GoToLastEdit(TDoc& Doc) {
  if (DocServices().GoToReturnPoint && DocServices().GoToReturnPoint()) return;
  const TTextPos caret = Doc.Caret;
  TTextPos target = caret;
  // A negative HistoryIndex means that no operation is in effect; the first one in the history, if
  // there is one, then gives its starting caret.
  if (Doc.HistoryIndex >= 0) {
    target = Doc.GetOperation(Doc.HistoryIndex)->CaretAfter;
  } else if (Doc.History->Count > 0) {
    target = Doc.GetOperation(0)->CaretBefore;
  }
  TFragment story;
  GetCaretStoryRange(Doc, story);
  // The recorded position may belong to another story or to paragraphs that are no longer there;
  // only paragraph numbers are compared with the caret's story.
  if (target.Par < story.StartPos.Par || target.Par > story.EndPos.Par) target = caret;
  MoveCaretTo(Doc, target.Par, target.Offset, PlaceCaretLight | PlaceCaretCollapse, target.Line);
}

void LockSelection(TDoc& Doc, const TList* Locks) {
  TPostActions& pa = Doc.GetPostActions();
  if (Locks) {
    // Copied first: each removal rebuilds the document's list of locks.
    TList fields;
    fields.AppendList(*Locks);
    for (std::int32_t i = 0; i < fields.Count; ++i) {
      auto* f = fields.Get<TField>(i);
      // Entries that are nil or of another field kind are skipped, so only locks are removed.
      if (f && f->Kind == FieldKindLockedRange) Doc.RemoveField(f);
    }
    pa.CaretPos = Doc.Caret;
    pa.Selection->Assign(*Doc.Selection);
    return;
  }
  // A working copy of the selection, which must be released on both the normal and the failing
  // path.
  TCompoundFragment* selection = AllocCompoundFragment();
  selection->Assign(*Doc.Selection);
  try {
    Doc.UpdateFieldIndex();
    for (std::int32_t i = selection->GetCount() - 1; i >= 0; --i) {
      const TFragment f = *selection->GetItem(i);
      if (IsFragmentEmpty(f)) continue;
      bool locked = false;
      for (std::int32_t n = 0; n < Doc.LockedRanges->Count && !locked; ++n) {
        const TFragment& r = Doc.LockedRanges->Get<TField>(n)->Range;
        // Only a lock with exactly the same ends counts. With a lock on offsets 3 to 8, a
        // selection of 3 to 10 still gets a lock of its own.
        locked = CompareTextPos(r.StartPos, f.StartPos) == 0 && CompareTextPos(r.EndPos, f.EndPos) == 0;
      }
      if (locked) continue;
      Doc.InsertFieldAround(new TField(FieldKindLockedRange), f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par,
                            f.EndPos.Offset);
      // The field index is brought up to date after each insertion, before the next fragment is
      // compared with LockedRanges.
      Doc.UpdateFieldIndex();
    }
    bool inside = false;
    for (std::int32_t i = 0; i < selection->GetCount() && !inside; ++i) {
      const TFragment& f = *selection->GetItem(i);
      // Both ends count as inside, so a caret at the edge of a fragment stays where it is.
      inside = CompareTextPos(f.StartPos, Doc.Caret) <= 0 && CompareTextPos(Doc.Caret, f.EndPos) <= 0;
    }
    // A caret outside all fragments moves to the start of the first one; with no fragments at all
    // it stays.
    pa.CaretPos = inside || selection->GetCount() == 0 ? Doc.Caret : selection->GetItem(0)->StartPos;
    pa.Selection->Clear();
  } catch (...) {
    ReleaseCompoundFragment(selection);
    throw;
  }
  ReleaseCompoundFragment(selection);
}

void ChangeFieldCodes(TDoc& Doc, const TList& Fields, std::uint8_t Code, const TWideStringList& Switches) {
  // Checked before anything else because Code indexes the table of field words and the set of
  // codes.
  if (Code >= FieldCodeCount) throw EQuilloraError("Invalid field code.");
  const char* word = LocalFieldCodeStr[Code];
  TFieldTypeSet codes;
  codes.set(Code);
  for (std::int32_t i = Fields.Count - 1; i >= 0; --i) {
    auto* field = Fields.Get<TField>(i);
    if (!field) continue;
    std::u16string instruction(word, word + std::char_traits<char>::length(word));
    // The switch text is matched to its field by position and set off by one space; a field beyond
    // the end of Switches gets the bare field word.
    if (i < Switches.Count && !Switches.GetString(i).empty()) instruction += u' ' + Switches.GetString(i);
    // A field that already has this code and instruction needs no step, but its result is still
    // updated below.
    if (field->FieldType != Code || field->Instruction != instruction) {
      auto* step = new TChangeFieldPropsOperation(&Doc);
      step->Field = field;
      step->FieldType = Code;
      step->Instruction = instruction;
      RunStep(Doc, step);
      // The step changed what the field is, so the field index must not be used as it stands.
      Doc.SetFlag(mfFieldIndexStale, true);
    }
    TFragment range;
    // The range is fetched for each field in its turn, after its step, and the update is limited
    // to that range and to this one code.
    Doc.GetFieldRange(field, range);
    UpdateFields(Doc, nullptr, &range, codes);
  }
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
}

void RegisterDocumentSettingsWorkers() {
  SetOperationWorker(okDefaultLanguage, defaultLanguageWorker);
  SetOperationWorker(okLockSelection, lockSelectionWorker);
  SetOperationWorker(okFieldFormats, fieldCodesWorker);
  // Section code gets the file's own variant, which treats header and footer styles separately,
  // not the exported EnsureBuiltInStyles.
  SectionServices().EnsureBuiltInStyles = ensureBuiltInStyles;
}
