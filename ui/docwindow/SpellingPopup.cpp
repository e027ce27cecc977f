// The spelling pop-up: choosing the menu and filling in its run-time items.
#include "ui/docwindow/SpellingPopup.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Field.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "platform/menu/MenuLoop.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/ToolCommands.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/framework/widgets/Menus.h"

TSpellcheckQuery& SpellcheckQuery() {
  static TSpellcheckQuery query;
  return query;
}

namespace {

// Items of the menus that mark where the run-time items go.
constexpr std::int32_t cmSuggestionsHere = 812, cmAddToLexicon = 816, cmEditLexicon = 817,
                       cmAutoCorrectHere = 818, cmLanguagesHere = 820;

std::string DoubleAmpersands(const std::string& S) {
  std::string out;
  for (char c : S) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

TMenuItem* FindByTag(TMenuItem* Item, std::intptr_t Tag) {
  for (std::int32_t i = 0; i < Item->GetCount(); ++i) {
    TMenuItem* child = Item->GetItem(i);
    if (child->Tag == Tag) return child;
    if (TMenuItem* found = FindByTag(child, Tag)) return found;
  }
  return nullptr;
}

// Puts Items before the item with Tag, in their order; frees them when there is none.
void InsertBefore(TMenuItem* Root, std::intptr_t Tag, const std::vector<TMenuItem*>& Items) {
  TMenuItem* mark = FindByTag(Root, Tag);
  if (!mark) {
    for (TMenuItem* item : Items) item->Free();
    return;
  }
  TMenuItem* parent = mark->Parent;
  std::int32_t at = parent->IndexOf(mark);
  for (TMenuItem* item : Items) parent->Insert(at++, item);
}

TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, std::intptr_t Tag, TNotifyEvent Click) {
  auto* item = new TMenuItem(Owner);
  item->Caption = Caption;
  item->Tag = Tag;
  item->OnClick = std::move(Click);
  return item;
}

void AddLexiconItems(TMenuItem* Root, TComponent* Owner, std::int32_t Id) {
  TMenuItem* item = FindByTag(Root, Id);
  if (!item) return;
  const auto& q = SpellcheckQuery();
  const std::vector<std::string> lexicons = q.Lexicons ? q.Lexicons() : std::vector<std::string>();
  if (lexicons.size() <= 1) {
    if (Id == cmEditLexicon) item->Caption += "...";
    return;
  }
  // One sub-item per lexicon; the item itself only opens them.
  item->Tag = 0;
  for (std::size_t i = 0; i < lexicons.size(); ++i) {
    const std::string name = DoubleAmpersands(std::filesystem::path(lexicons[i]).stem().string());
    item->Add(NewItem(Owner, name, static_cast<std::intptr_t>(i), [Id](TObject* Sender) {
      const auto index = static_cast<std::int32_t>(static_cast<TMenuItem*>(Sender)->Tag);
      const auto& query = SpellcheckQuery();
      if (Id == cmAddToLexicon && query.AddWord) query.AddWord(index);
      if (Id == cmEditLexicon && query.EditLexicon) query.EditLexicon(index);
    }));
  }
}

std::vector<TMenuItem*> SuggestionItems(TComponent* Owner, const TCheckedWord& Word, bool AutoCorrect) {
  std::vector<TMenuItem*> items;
  for (std::size_t i = 0; i < Word.Suggestions.size(); ++i)
    items.push_back(NewItem(Owner, DoubleAmpersands(Word.Suggestions[i]), ~static_cast<std::intptr_t>(i),
                            [AutoCorrect](TObject* Sender) {
                              const auto index = static_cast<std::int32_t>(~static_cast<TMenuItem*>(Sender)->Tag);
                              const auto& query = SpellcheckQuery();
                              if (AutoCorrect && query.AutoCorrect) query.AutoCorrect(index);
                              if (!AutoCorrect && query.Replace) query.Replace(index);
                            }));
  return items;
}

std::vector<TMenuItem*> LanguageItems(TComponent* Owner, const TCheckedWord& Word) {
  const auto& q = SpellcheckQuery();
  std::vector<std::int32_t> recent = q.RecentLanguages ? q.RecentLanguages() : std::vector<std::int32_t>();
  if (recent.size() > SpellingPopupLanguages) recent.resize(SpellingPopupLanguages);
  // The word's own language always shows, also when it stands further down
  // the recent list than the pop-up reaches.
  if (Word.Language != NoLanguage && std::find(recent.begin(), recent.end(), Word.Language) == recent.end())
    recent.push_back(Word.Language);
  std::vector<TMenuItem*> items;
  for (std::int32_t language : recent) {
    const std::string name = q.LanguageName ? q.LanguageName(language) : std::to_string(language);
    TMenuItem* item = NewItem(Owner, DoubleAmpersands(name), -static_cast<std::intptr_t>(language), [](TObject* S) {
      const auto& query = SpellcheckQuery();
      if (query.SetLanguage) query.SetLanguage(static_cast<std::int32_t>(-static_cast<TMenuItem*>(S)->Tag));
    });
    item->Checked = language == Word.Language;
    items.push_back(item);
  }
  return items;
}

TPopupMenu* spellingPopup = nullptr;
// The language of the word the pop-up was built for ("< no spellchecker for %s >").
std::string wordLanguageName;

}  // namespace

const char* SpellingMenuName(const TCheckedWord& Word) {
  if (Word.Doubled) return "DBLDWRD";
  if (Word.NoSpellchecker) return "NOSPELLCHECKER";
  return Word.Suggestions.empty() ? "MSPLTWRD_NOSUGG" : "MSPLTWRD";
}

void BuildSpellingPopup(TMenuItem* Root, TComponent* Owner, const TCheckedWord& Word, bool WithClipboard) {
  const auto& q = SpellcheckQuery();
  wordLanguageName = q.LanguageName ? q.LanguageName(Word.Language) : std::string();
  MenuQueries().CaretWordLanguageName = [] { return wordLanguageName; };
  LoadMenuFromResource(Root, SpellingMenuName(Word), Owner);
  AddLexiconItems(Root, Owner, cmAddToLexicon);
  AddLexiconItems(Root, Owner, cmEditLexicon);
  if (!Word.Doubled) {
    InsertBefore(Root, cmSuggestionsHere, SuggestionItems(Owner, Word, false));
    InsertBefore(Root, cmAutoCorrectHere, SuggestionItems(Owner, Word, true));
    InsertBefore(Root, cmLanguagesHere, LanguageItems(Owner, Word));
  }
  if (WithClipboard) {
    Root->Add(NewItem(Owner, "-", 0, nullptr));
    for (std::int32_t id : {3420, 3340, 3360, 3200}) Root->Add(NewItem(Owner, GetEditCommandCaption(id), id, nullptr));
  }
}

void AppendFieldNoteListItems(TMenuItem* Root, TComponent* Owner, TDoc& Doc) {
  auto separator = [&] { Root->Add(NewItem(Owner, "-", 0, nullptr)); };
  // The innermost field at the caret, unless it is an index, a table of
  // contents, a symbol or a hyperlink (their menus come by their own lists).
  TFieldTypeSet skipped;
  for (int code : {int{ftIndex}, int{ftToc}, 57, int{ftHyperlink}}) skipped.set(static_cast<std::size_t>(code));
  Doc.UpdateFieldIndex();
  const TField* field = Doc.FindFieldAt(Doc.Caret, nullptr, &skipped, 255, FieldKindCode);
  bool collected = false;
  // The lists kept from an earlier collection may be those of another caret
  // place (moving the caret alone keeps them): they are collected anew.
  if (!Doc.HoldFieldCaches) Doc.SetFlag(mfFieldCachesValid, false);
  if (FieldWorkers().CollectFieldsAtSelection) {
    try {
      FieldWorkers().CollectFieldsAtSelection(Doc, field ? field->FieldType : 255);
      collected = true;
    } catch (const EOperationUnavailable&) {
      // Fields cannot be told apart yet: their items stay out.
    }
  }
  if (collected) {
    auto has = [&](TFieldsAtSelection Kind) {
      const TList* list = Doc.FieldLists[static_cast<std::size_t>(Kind)];
      return list && list->Count > 0;
    };
    const bool fields = field && has(faRequested);
    const bool links = has(faHyperlinks), tocs = has(faTablesOfContents), indexes = has(faIndexes);
    if (fields || links || tocs || indexes) {
      separator();
      if (fields) LoadMenuFromResource(Root, "FIELD", Owner);
      if (links) LoadMenuFromResource(Root, "HLINK", Owner);
      if (tocs) LoadMenuFromResource(Root, "TOC", Owner);
      if (indexes) LoadMenuFromResource(Root, "INDEX", Owner);
    }
    const bool footnotes = has(faFootnotes), endnotes = has(faEndnotes);
    if (footnotes || endnotes) {
      separator();
      LoadMenuFromResource(Root, footnotes && endnotes ? "FOOTENDNOTE" : footnotes ? "FOOTNOTE" : "ENDNOTE", Owner);
    }
  }
  const TParFormat& par = Doc.CurrentParFormat;
  if (par.List != 0) {
    if (const TAutoList* list = Doc.Refs.GetAs<TAutoList>(par.List)) {
      separator();
      LoadMenuFromResource(Root, list->IsBulletLevel(par.ListLevel) ? "BLIST" : "NLIST", Owner);
    }
  }
}

bool SpellingMarksShown() {
  const std::uint16_t flags = Options.Spellcheck.Flags2;
  return (flags & SpellAsYouTypeFlag) && (flags & SpellUnderlineFlag);
}

namespace {

bool flagged(const TCheckedWord& Word) {
  return (Word.Misspelled || Word.Doubled || Word.NoSpellchecker) && Word.Language != NoLanguage && !Word.Word.empty();
}

}  // namespace

bool IsOnMisspelledWord(TDoc& Doc, TCheckedWord& Word) {
  const auto& q = SpellcheckQuery();
  if (!q.WordAtCaret) return false;
  Word = TCheckedWord{};
  if (!q.WordAtCaret(Doc, Word) || !flagged(Word)) return false;
  // The word found must hold the caret (a word before it does not count).
  return Word.Par == Doc.Caret.Par && Word.Offset <= Doc.Caret.Offset &&
         Doc.Caret.Offset <= Word.Offset + Word.Length;
}

bool IsSelectionOnMisspelledWord(TDoc& Doc, TCheckedWord& Word) {
  const auto& q = SpellcheckQuery();
  if (!q.WordAtCaret || !SpellingMarksShown() || Doc.Selection->GetCount() != 1) return false;
  const TFragment selected = *Doc.Selection->GetItem(0);
  if (selected.StartPos.Par != selected.EndPos.Par) return false;
  // The word is looked up from the selection's end; the caret goes back
  // when the selection is not that word.
  const TTextPos caret = Doc.Caret;
  PlaceCaret(Doc, selected.EndPos, 0);
  Word = TCheckedWord{};
  const bool on = q.WordAtCaret(Doc, Word) && (Word.Misspelled || Word.NoSpellchecker) &&
                  Word.Language != NoLanguage && !Word.Word.empty() && Word.Par == selected.StartPos.Par &&
                  Word.Offset == selected.StartPos.Offset && Word.Offset + Word.Length == selected.EndPos.Offset;
  if (!on) PlaceCaret(Doc, caret, 0);
  return on;
}

namespace {

// The caret's rectangle without its margins, in the window's client pixels.
RECT caretClientRect(TDocForm& Form, TDoc& Doc) {
  UpdateCaretShape(Doc);
  UpdateCaretPoint(Doc);
  RECT caret = GetCaretRect(Doc);
  caret.left += 14;
  caret.right -= 14;
  caret.top += 2;
  caret.bottom -= 2;
  RECT view;
  Form.GetViewRect(view);
  OffsetRect(&caret, view.left - Doc.ViewOrigin.X, view.top - Doc.ViewOrigin.Y);
  return caret;
}

}  // namespace

namespace {

// What lies at At, with the caret there for the search; the caret and the
// selection come back afterwards.
void appendItemsAt(TMenuItem* Root, TComponent* Owner, TDoc& Doc, const TTextPos& At) {
  const TTextPos caret = Doc.Caret;
  std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> selection(AllocCompoundFragment(),
                                                                             ReleaseCompoundFragment);
  selection->Assign(*Doc.Selection);
  const bool moved = At.Par >= 0 && At.Par < Doc.GetParCount() &&
                     (At.Par != caret.Par || At.Offset != caret.Offset);
  auto restore = [&] {
    if (!moved) return;
    Doc.PushFlag(mfNoScrollToCaret);
    PlaceCaret(Doc, caret, 0);
    Doc.PopFlag();
    Doc.Selection->Assign(*selection);
  };
  if (moved) {
    Doc.PushFlag(mfNoScrollToCaret);
    PlaceCaret(Doc, At, 0);
    Doc.PopFlag();
  }
  try {
    AppendFieldNoteListItems(Root, Owner, Doc);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

}  // namespace

TPopupMenu* SpellingPopupMenu() { return spellingPopup; }

void ShowSpellingPopup(TDocForm& Form, const TCheckedWord& Word, POINT Click, const TTextPos& At) {
  TDoc& doc = *Form.Doc;
  // Just below the end of the word; the exclusion rectangle spans the word's
  // lines across the work area, so the menu never covers the word.
  POINT at = Form.ClientToScreenPoint(Click);
  TPMPARAMS params{};
  params.cbSize = sizeof(TPMPARAMS);
  const TPMPARAMS* exclusion = nullptr;
  if (Word.Par >= 0 && Word.Par < doc.GetParCount() && Form.Handle) {
    const TTextPos caret = doc.Caret;
    MoveCaretTo(doc, Word.Par, Word.Offset, 0, 0);
    const RECT start = caretClientRect(Form, doc);
    MoveCaretTo(doc, Word.Par, Word.Offset + Word.Length, 0, 0);
    const RECT end = caretClientRect(Form, doc);
    RECT work{0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    POINT from{0, start.top}, to{work.left + (work.right - work.left), end.bottom};
    ClientToScreen(Form.Handle, &from);
    ClientToScreen(Form.Handle, &to);
    params.rcExclude = RECT{from.x, from.y, to.x, to.y};
    exclusion = &params;
    at = Form.ClientToScreenPoint(POINT{end.left + 1, end.bottom + 1});
    // A selected word keeps its selection; the caret goes back where it was.
    PlaceCaret(doc, caret, 0);
  }
  TPopupMenu* popup = NewSlotPopup(spellingPopup);
  BuildSpellingPopup(popup->Items, popup, Word, HasSelection(doc));
  appendItemsAt(popup->Items, popup, doc, At);
  PrepareMenu(CommandManager(), popup->Items);
  if (!HasSelection(doc)) Form.ShowCaret();
  UpdateMenu(CommandManager(), popup->Items, true);
  if (!Word.Suggestions.empty() && DocFormHooks().SuggestionMenuOpening) DocFormHooks().SuggestionMenuOpening();
  RecordUserActivity();
  TrackPopupMenuEx(popup->GetHandle(), TPM_VERTICAL, at.x, at.y, PopupList().Window, exclusion);
}
