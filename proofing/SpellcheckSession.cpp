// The interactive spell check, word replacement, "Show next misspelling"
// and the spelling pop-up's commands on the word at the caret.
#include "proofing/SpellcheckSession.h"

#include <algorithm>
#include <set>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/Insertion.h"
#include "operations/TextConversion.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"

// Walks a story word by word, takes each word and its language from the spellcheck manager, and
// turns the checker's verdict into a replacement, a question or a step onwards.
// RunSpellcheckSession drives one TSession over one or more ranges, and its replacements go
// through ReplaceSpellcheckWord, which chains them for undo. FindNextMisspelling relies on the
// marks of the background check, except in mode 4, where it examines the words. The pop-up's
// commands work on the manager's WordAtCaret or on the checker of a language. Dialogs and program
// commands are reached through hooks, each tested before it is called.
TSpellcheckSessionHooks& SpellcheckSessionHooks() {
  static TSpellcheckSessionHooks hooks;
  return hooks;
}

namespace {

// The language value of words without language coding. They are counted apart and no checker is
// asked about them.
constexpr std::int32_t noLanguage = 1024;
constexpr std::uint8_t optRemainderOfDocument = 14, optRemainderOfHeaderFooter = 29, optHeadersFooters = 30,
                       optOtherHeadersFooters = 31, optSpellcheckComplete = 48;
// The first command is run both to enter header and footer editing and to leave it again.
constexpr std::int32_t cmdHeaderFooterEditing = 7200, cmdNextHeaderFooter = 7401;

// The end is exclusive: offset 5 with length 3 gives 8, the first position after the word.
std::int32_t spanEnd(const TTextSpan& S) { return S.Pos.Offset + S.Length; }

std::string languageName(std::int32_t Lang) { return GetLangManager()->GetLanguageName(Lang); }

// Stores each UTF-16 unit low byte first, so U+20AC becomes AC 20. Empty text gives a block of
// size 0 and the loop never touches its data.
void wideText(const std::u16string& Text, TMemory& m) {
  m.SetSize(static_cast<std::int32_t>(Text.size() * 2));
  auto* d = static_cast<std::uint8_t*>(m.Data);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    d[2 * i] = static_cast<std::uint8_t>(Text[i] & 0xFF);
    d[2 * i + 1] = static_cast<std::uint8_t>(Text[i] >> 8);
  }
}

bool inHeaderFooter(const TDoc& Doc) { return Doc.EditedHeaderFooter != nullptr; }

// One session: its counters, the languages already reported and the range
// being scanned (moved by the replacements).
class TSession {
 public:
  TSession(TDoc& Doc, bool OneWord) : doc(Doc), oneWord(OneWord), manager(GetSpellcheckManager()) {}
  // The counters run on through all scans of a session. Words includes those counted in
  // NoLanguageWords, which is how the closing report finds out that no word had a language.
  std::int32_t Changes = 0, Words = 0, NoLanguageWords = 0;
  bool Stopped = false;
  // The end of the range scanned last, moved by the changes made in it.
  TTextPos LastEnd;

  void Scan(TFragment Range);

 private:
  TDoc& doc;
  bool oneWord;
  TSpellcheckManager& manager;
  TTextPos end;  // of the range being scanned
  std::set<std::int32_t> reported;

  void replace(const TTextSpan& Span, const std::u16string& Text);
  void select(const TTextSpan& Span) {
    SetSelection(doc, Span.Pos.Par, Span.Pos.Offset, Span.Pos.Par, spanEnd(Span), 0);
    ScrollCaretIntoView(doc, ScrollOrdinary);
  }
  // The doubled-word test after a word; false when the session stops.
  void doubled(TSpellchecker& Checker, const TTextSpan& Word, std::int32_t Lang, TTextPos& Pos);
};

// Selects the span so that the input operation overwrites it, then keeps the scan's end in step.
// With the end at offset 40 of the same paragraph, replacing 3 characters by 5 moves it to 42;
// without that, the last words of the range would be missed or the scan would run past it.
void TSession::replace(const TTextSpan& Span, const std::u16string& Text) {
  SetSelection(doc, Span.Pos.Par, Span.Pos.Offset, Span.Pos.Par, spanEnd(Span), 0);
  // The first replacement stands as its own undo step and each later one is chained to the step
  // before it, so Changes must be raised only after this call.
  ReplaceSpellcheckWord(doc, Text, Changes > 0);
  ++Changes;
  // The range's end moves with the text of its paragraph.
  if (end.Par == Span.Pos.Par && end.Offset >= spanEnd(Span))
    end.Offset += static_cast<std::int32_t>(Text.size()) - Span.Length;
}

// Word is the second word of a possible pair. Pos is left alone when there is no pair or the user
// keeps it; after a replacement it is set right behind the new text, because the old position may
// lie beyond it.
void TSession::doubled(TSpellchecker& Checker, const TTextSpan& Word, std::int32_t Lang, TTextPos& Pos) {
  if (Stopped || !(manager.SpellcheckFlags() & soDoubledWords) || Word.Pos.Par >= doc.GetParCount()) return;
  const std::string text = GetSpanText(doc, Word, Lang);
  const std::string pair = FindDoubledWord(doc, Checker, Word, text, Lang, true);
  if (pair.empty()) return;
  // The pair is longer than the word by the first word and the gap. For "the the" with the second
  // word at offset 14, start is 14 - (7 - 3) = 10 and the span covers 10 to 17.
  const std::int32_t start = Word.Pos.Offset - static_cast<std::int32_t>(pair.size() - text.size());
  const TTextSpan both{TTextPos{Word.Pos.Par, start, 0, 0}, spanEnd(Word) - start};
  TStringList suggestions;
  int found = wcMisspelt;
  // The pair is looked up as one entry, so a Change All chosen earlier for this very pair is
  // applied below without asking again.
  Checker.LookupWord(pair, &both, found, &suggestions, Lang);
  // The first word of the pair is offered, which keeps its capital: "The the" becomes "The".
  std::string replacement = pair.substr(0, text.size());
  if (found == wcChangeAll && suggestions.Count > 0) {
    replace(both, Checker.ToWide(suggestions.Get(0)));
  } else {
    select(both);
    TSpellcheckDialogRequest q;
    q.Checker = &Checker;
    q.Lang = Lang;
    q.Word = pair;
    q.Replacement = replacement;
    TStringList one;
    one.Add(replacement);
    q.Suggestions = &one;
    q.Doubled = true;
    q.OneWord = oneWord;
    // Without a dialog the answer is Cancel, so a session with no AskWord hook stops at the first
    // pair it would have to ask about.
    const int answer = SpellcheckSessionHooks().AskWord ? SpellcheckSessionHooks().AskWord(q) : sdCancel;
    if (answer == sdCancel) {
      Stopped = true;
      return;
    }
    // Any other answer leaves the pair as it is, and the scan goes on after its second word.
    if (answer != sdChange) return;
    replace(both, Checker.ToWide(q.Replacement));
    Pos = TTextPos{Word.Pos.Par, start + static_cast<std::int32_t>(Checker.ToWide(q.Replacement).size()), 0, 0};
    return;
  }
  Pos = TTextPos{Word.Pos.Par, start + static_cast<std::int32_t>(Checker.ToWide(suggestions.Get(0)).size()), 0, 0};
}

// Checks the words from the start of Range up to its end, which replace moves along with the text.
// The loop therefore compares with the member and not with Range.EndPos, which is out of date
// after the first replacement in the last paragraph.
void TSession::Scan(TFragment Range) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  end = Range.EndPos;
  TTextPos pos = Range.StartPos;
  std::int32_t lastPar = -1, progress = 0;
  // Counts the paragraphs touched, both ends included: paragraphs 2 to 5 give 4. It is held to at
  // least 1 for the progress display.
  const std::int32_t total = std::max(1, Range.EndPos.Par - Range.StartPos.Par + 1);
  auto& hooks = SpellcheckSessionHooks();
  while (!Stopped && CompareTextPos(pos, end) < 0 && pos.Par < doc.GetParCount()) {
    if (pos.Par != lastPar) {
      lastPar = pos.Par;
      if (hooks.Progress) hooks.Progress(++progress, total);
    }
    const TPar* p = doc.GetPar(pos.Par);
    // The last position of a paragraph counts as its end: with a length of 6, offset 5 already
    // moves on to the next paragraph.
    if (pos.Offset >= p->GetLength() - 1) {
      pos = TTextPos{pos.Par + 1, 0, 0, 0};
      continue;
    }
    TSpellWordSpan word;
    std::int32_t lang = 0;
    manager.FindWordToCheck(doc, pos, word, lang);
    const TTextSpan span = word.Span;
    if (span.Length <= 0) {
      ++pos.Offset;
      continue;
    }
    // The word found began before the scan position, as when the session starts with the caret
    // inside a word, so it is passed over here. The step is at least one character: at offset 12
    // with a word from 8 to 11 the scan goes on at 13, where the word's end alone would lead
    // backwards.
    if (span.Pos.Offset < pos.Offset) {
      pos.Offset = std::max(spanEnd(span), pos.Offset + 1);
      continue;
    }
    // Set before any verdict, so that every "continue" below already stands behind the word.
    pos.Offset = spanEnd(span);
    // Addresses are left out of Words too, so they do not hide the case that all checked words
    // lack a language.
    if (word.IsAddress) continue;
    ++Words;
    if (lang == noLanguage) {
      ++NoLanguageWords;
      continue;
    }
    TSpellchecker* checker = manager.GetChecker(lang, true);
    if (!checker) {
      // Once per language and session: the download offer while it has
      // languages it has not asked about, else the warning.
      if (reported.insert(lang).second) {
        // Shows the user where the language occurs before the offer or the warning appears.
        select(span);
        auto& offer = SpellcheckSessionHooks().OfferDownloads;
        const std::size_t offered = manager.OfferedLanguages;
        if (offer && offered < manager.MissingLanguages.size()) {
          if (offer()) {
            Stopped = true;  // the program closes
            break;
          }
        }
        // A count that has not moved means that no download was offered just now, so the user
        // still has to be told.
        if (manager.OfferedLanguages == offered)
          ShowWarning(FormatMessage("No spellchecker is installed for language %s.", languageName(lang)));
      }
      continue;
    }
    const std::string text = GetSpanText(doc, span, lang);
    // Numbers and ordinals are passed without asking the checker, and the doubled-word test is
    // skipped for them as well.
    if (text.empty() || IsNumberToken(doc, span, text) || IsOrdinalNumber(text, lang)) continue;
    TStringList suggestions;
    manager.CheckedDoc = &doc;
    int result = checker->CheckWord(text, &span, true, &suggestions, lang);
    // Only a misspelt verdict is looked at again with the text around the word; a correct word or
    // a Change All entry stands as it is.
    if (result == wcMisspelt) result = checker->CheckWordInContext(doc, span, lang, &suggestions, text);
    manager.CheckedDoc = nullptr;
    // The span of what stands in the text after the verdict. Replacing "alot" at offset 20 by "a
    // lot" makes it 20 to 25.
    TTextSpan after = span;
    // A Change All verdict without a suggestion has nothing to insert and falls through to the
    // question below.
    if (result == wcChangeAll && suggestions.Count > 0) {
      const std::u16string r = checker->ToWide(suggestions.Get(0));
      replace(span, r);
      after.Length = static_cast<std::int32_t>(r.size());
    } else if (result != wcCorrect) {
      select(span);
      TSpellcheckDialogRequest q;
      q.Checker = checker;
      q.Lang = lang;
      q.Word = text;
      q.Replacement = suggestions.Count > 0 ? suggestions.Get(0) : std::string();
      q.Suggestions = &suggestions;
      q.OneWord = oneWord;
      const int answer = hooks.AskWord ? hooks.AskWord(q) : sdCancel;
      if (answer == sdCancel) {
        Stopped = true;
        break;
      }
      // Answers other than Change and Cancel leave the word in place, and the doubled-word test
      // still follows.
      if (answer == sdChange) {
        const std::u16string r = checker->ToWide(q.Replacement);
        replace(span, r);
        after.Length = static_cast<std::int32_t>(r.size());
      }
    }
    // Goes on behind the replacement, so text just put in is not itself checked in this scan.
    pos.Offset = spanEnd(after);
    // A word replaced by nothing leaves no second word to compare, hence the length test.
    if (after.Length > 0) doubled(*checker, after, lang, pos);
  }
  LastEnd = end;
}

// The range before Pos and after it in the story of the caret.
TFragment storyRange(TDoc& Doc) {
  TFragment r;
  GetMainAndNotesRange(Doc, r);
  return r;
}

bool nonEmpty(const TFragment& F) { return CompareTextPos(F.StartPos, F.EndPos) < 0; }

// The header (or footer) of the document's first page: where a walk starts.
TField* firstPageArea(TDoc& Doc, bool Footer) {
  // Without laid-out pages there is no first header or footer to start from, and the caller skips
  // that area.
  if (!Doc.Pages || Doc.Pages->Count == 0) return nullptr;
  const TPage* page = Doc.Pages->Get<TPage>(0);
  return Footer ? page->FooterField : page->HeaderField;
}

// Scans every header and then every footer from the first section's on (the
// one already checked left out).
void walkHeadersFooters(TDoc& Doc, TSession& Session, bool BeganInHeaderFooter) {
  auto& hooks = SpellcheckSessionHooks();
  if (!hooks.RunCommand) return;
  // Null when the session began in the body, so no area is left out then.
  const TObject* checked = BeganInHeaderFooter ? Doc.EditedHeaderFooter : nullptr;
  if (!BeganInHeaderFooter) {
    // The caret goes to the start of the document first, so that header and footer editing opens
    // from there.
    PlaceCaret(Doc, TTextPos{0, 0, 0, 0}, PlaceCaretCollapse);
    hooks.RunCommand(Doc, cmdHeaderFooterEditing);
  }
  for (const bool footer : {false, true}) {
    if (Session.Stopped || !inHeaderFooter(Doc)) break;
    TField* first = firstPageArea(Doc, footer);
    if (!first) continue;
    // The footer pass usually starts while a header is still being edited, so the area is switched
    // before the walk.
    if (Doc.EditedHeaderFooter != static_cast<TObject*>(first)) Doc.EditHeaderFooter(first, 0);
    std::set<const TObject*> seen;
    // Remembering the areas visited ends the walk when the command comes round to one of them
    // again; without it the walk could circle for ever.
    while (!Session.Stopped && inHeaderFooter(Doc) && seen.insert(Doc.EditedHeaderFooter).second) {
      if (Doc.EditedHeaderFooter != checked) Session.Scan(storyRange(Doc));
      if (Session.Stopped) break;
      const TObject* before = Doc.EditedHeaderFooter;
      hooks.RunCommand(Doc, cmdNextHeaderFooter);
      // A command that did not move has no further area to give.
      if (Doc.EditedHeaderFooter == before) break;
    }
  }
  // Leaves header and footer editing only when this walk entered it; a session begun there stays
  // there.
  if (!BeganInHeaderFooter && inHeaderFooter(Doc)) hooks.RunCommand(Doc, cmdHeaderFooterEditing);
}

bool hasHeadersFooters(const TDoc& Doc) { return Doc.StoryParCounts[StoryHeadersFooters] > 0; }

// The replacement [From, caret) takes its font in the character set of its
// language when the font at the caret is of another (a suggestion of a
// checker whose letters that font's set lacks), as one step with it.
void matchFontCharset(TDoc& Doc, const TTextPos& From) {
  const TTextPos caret = Doc.Caret;
  // Needs a caret that stands after From in the same paragraph, which means that text was put in
  // between.
  if (caret.Par != From.Par || caret.Offset <= From.Offset || !IsOperationAvailable(okConvertText)) return;
  TCharFormat format;
  // The last character of the replacement speaks for all of it: its font and language decide
  // whether anything is converted.
  Doc.GetRawCharFormatAt(caret.Par, caret.Offset - 1, format);
  const TFontManager* fonts = GetFontManager();
  const TRegFont* font = fonts ? fonts->GetFont(format.Font) : nullptr;
  std::int32_t lang = format.Language;
  if (!font || lang <= 0 || lang == noLanguage) return;
  if (font->Charset == GetLocaleCharset(static_cast<LCID>(lang), false)) return;
  TFragment range{From, caret};
  std::uint8_t mode = cmFontCharset;
  std::uint16_t flags = 0;
  const std::int32_t before = Doc.HistoryIndex;
  // The override has to be taken back on the error path too, or later operations would carry the
  // spelling name in the undo list.
  Doc.UndoNameOverride = SpellcheckUndoName;
  try {
    Doc.PerformOperation(okConvertText, {nullptr, &range, &mode, &lang, &flags});
  } catch (...) {
    Doc.UndoNameOverride = NoUndoNameOverride;
    throw;
  }
  Doc.UndoNameOverride = NoUndoNameOverride;
  // Chained only when the conversion really added an entry. Otherwise the entry at HistoryIndex is
  // an older one, and marking it would tie unrelated steps together.
  if (Doc.HistoryIndex > before && Doc.HistoryIndex >= 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
}

}  // namespace

// Puts Text in place of the selection, or at the caret when there is none, under the undo name of
// spell checking. With Join the new entry is chained to the one before it, so that both are undone
// together.
void ReplaceSpellcheckWord(TDoc& Doc, const std::u16string& Text, bool Join) {
  TMemory text;
  wideText(Text, text);
  std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
  const std::int32_t before = Doc.HistoryIndex;
  // Taken before the input, which uses up the selection; matchFontCharset needs the place where
  // the new text begins.
  const TTextPos from = HasSelection(Doc) ? Doc.Selection->GetItem(0)->StartPos : Doc.Caret;
  // The three flags pushed here are matched by PopFlags(3) on the normal and on the error path; a
  // change to their number has to reach both.
  Doc.PushFlag(mfNoInputLanguage);
  Doc.PushFlag(mfKeepSpanningField);
  Doc.PushFlag(mfKeepReplacedLinks);
  try {
    Doc.UndoNameOverride = SpellcheckUndoName;
    Doc.PerformOperation(okInputText, {&text, &flags});
  } catch (...) {
    Doc.PopFlags(3);
    Doc.UndoNameOverride = NoUndoNameOverride;
    throw;
  }
  Doc.PopFlags(3);
  Doc.UndoNameOverride = NoUndoNameOverride;
  if (Join && Doc.HistoryIndex > before && Doc.HistoryIndex >= 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
  // Empty text leaves nothing whose font could be wrong, and an unchanged history means that
  // nothing was put in.
  if (!Text.empty() && Doc.HistoryIndex > before) matchFontCharset(Doc, from);
}

std::int32_t RunSpellcheckSession(TDoc& Doc, bool OneWord) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  // Settles the pending word before any position is read, because a change to the text at this
  // point would shift the positions taken below.
  CheckPendingWord(Doc, true);
  const bool hadSelection = HasSelection(Doc);
  const bool beganInHeaderFooter = inHeaderFooter(Doc);
  const TTextPos caretBefore = Doc.Caret;
  const TFragment story = storyRange(Doc);
  TFragment selection = story;
  if (hadSelection) {
    const TCompoundFragment& s = *Doc.Selection;
    // A selection of several parts is scanned as one range from the start of its first part to the
    // end of its last, with the text between them.
    selection.StartPos = s.GetItem(0)->StartPos;
    selection.EndPos = s.GetItem(s.GetCount() - 1)->EndPos;
  }
  TSession session(Doc, OneWord);
  Doc.InSpellcheck = 1;
  // Ends the session on every way out, early returns and exceptions included.
  struct TEnd {
    TDoc& Doc;
    ~TEnd() {
      Doc.InSpellcheck = 0;
      // Change All pairs last one session.
      for (auto& c : GetSpellcheckManager().Checkers)
        if (c->ChangeAllPairs) {
          // The entries of Words hold indices into Replacements, so the two lists are emptied
          // together.
          c->ChangeAllPairs->Words.Clear();
          c->ChangeAllPairs->Replacements.Clear();
        }
      if (SpellcheckSessionHooks().Progress) SpellcheckSessionHooks().Progress(0, 0);
    }
  } ending{Doc};

  if (hadSelection) {
    session.Scan(selection);
  } else {
    // From the caret to the end, then the part before the caret (whose end
    // moves with the changes made before it is reached... it lies before them).
    session.Scan(TFragment{caretBefore, story.EndPos});
    // This scan also takes the word the caret stood in. With the caret at 5 in a word from 3 to 8,
    // the first scan passes the word over, and this one reaches it at 3, before its end at 5.
    if (!session.Stopped) session.Scan(TFragment{story.StartPos, caretBefore});
  }
  if (!session.Stopped && !OneWord) {
    if (hadSelection) {
      // Read again because replacements may have moved the end of the story since the session
      // began.
      const TFragment now = storyRange(Doc);
      const TFragment before{now.StartPos, selection.StartPos}, after{session.LastEnd, now.EndPos};
      if (nonEmpty(before) || nonEmpty(after)) {
        const bool hf = inHeaderFooter(Doc);
        const std::string q = std::string("Quillora has finished checking the current selection. Would you like to spellcheck the remainder of this ") +
                              (hf ? "header/footer?" : "document?");
        if (ShowOptionalMessage(q, mkConfirmation, hf ? optRemainderOfHeaderFooter : optRemainderOfDocument) == mrYes) {
          // After the selection first: its positions do not move with changes before it.
          if (nonEmpty(after)) session.Scan(after);
          if (!session.Stopped && nonEmpty(before)) session.Scan(before);
        }
      }
    }
    if (!session.Stopped && hasHeadersFooters(Doc) && SpellcheckSessionHooks().RunCommand) {
      const bool hf = inHeaderFooter(Doc);
      const char* q = hf ? "Quillora has finished checking the active header/footer. Would you like to spellcheck "
                           "the other headers/footers of this document now?"
                         : "Quillora has finished checking the body of this document. Would you like to spellcheck "
                           "its headers and footers now?";
      if (ShowOptionalMessage(q, mkConfirmation, hf ? optOtherHeadersFooters : optHeadersFooters) == mrYes)
        walkHeadersFooters(Doc, session, beganInHeaderFooter);
    }
  }
  // A stopped session or a one-word check ends without a report and leaves the caret where the
  // last step put it.
  if (session.Stopped || OneWord) {
    ScrollCaretIntoView(Doc, ScrollOrdinary);
    return session.Changes;
  }
  // The closing report.
  if (session.Words > 0 && session.Words == session.NoLanguageWords) {
    // Reached only when every counted word lacked a language. With 12 words of which 11 lack one,
    // the ordinary report with its caution is shown instead.
    ShowInformation(
        "No specific language coding could be found for any fragment of this document.\rPlease specify which "
        "language you wish Quillora to use.");
    std::int32_t lang = UserDefaultLanguage();
    if (!SpellcheckSessionHooks().ChooseLanguage || !SpellcheckSessionHooks().ChooseLanguage(lang)) return session.Changes;
    // Only the language is filled in; all other attributes keep their unset values.
    TCharFormat format = UnsetCharFormat;
    format.Language = lang;
    std::uint8_t flags = 0;
    if (hadSelection) {
      Doc.PerformOperation(okCharFormat, {Doc.Selection, nullptr, &format, &flags});
    } else {
      TFragment all = storyRange(Doc);
      Doc.PerformOperation(okCharFormat, {nullptr, &all, &format, &flags});
    }
    // The second run starts at the beginning of the story, so its first scan already covers all of
    // it, now with a language set.
    PlaceCaret(Doc, story.StartPos, PlaceCaretCollapse);
    return session.Changes + RunSpellcheckSession(Doc, false);
  }
  const TFragment now = storyRange(Doc);
  // The old caret is put back only when it still lies in the story, which may have become shorter
  // or may be a different one by now.
  if (CompareTextPos(caretBefore, now.EndPos) <= 0 && caretBefore.Par >= now.StartPos.Par)
    PlaceCaret(Doc, caretBefore, PlaceCaretCollapse);
  ScrollCaretIntoView(Doc, ScrollOrdinary);
  const std::string caution =
      session.NoLanguageWords > 0
          ? "\r\rCaution! All text fragments with no specific language coding have been skipped over by the "
            "spellchecker.\rIf you wish Quillora to check over such uncoded fragments of text, please select them "
            "first, then apply the appropriate language coding to them.\rLaunch spellchecking again."
          : "";
  (void)manager;
  ShowOptionalMessage(FormatMessage("Spellchecking complete.\r%d change(s) made.%s", session.Changes, caution),
                      mkInformation, optSpellcheckComplete);
  return session.Changes;
}

// Stores the pair for the rest of the session, where later scans get it back as a wcChangeAll
// verdict. False means that only one word was being checked: the user is then asked about a run
// over the whole document, and the pair is not stored.
bool SpellcheckChangeAll(const TSpellcheckDialogRequest& Request, const std::string& Replacement) {
  if (Request.OneWord) {
    if (ShowMessageBox("This function requires spellchecking of the entire document.\r\rDo you want Quillora to "
                       "start spellchecking the whole document?",
                       mkConfirmation, mbYesNo) == mrYes)
      GetSpellcheckManager().Flags |= smWholeDocumentRequested;
    return false;
  }
  TSpellchecker* checker = Request.Checker;
  if (!checker || !checker->ChangeAllPairs) return true;
  TSpellcheckLexicon& pairs = *checker->ChangeAllPairs;
  // Words are looked up with their ligatures expanded ("\x9C" as "oe").
  std::string word = Request.Word;
  ExpandLigatures(word, checker->Language);
  std::int32_t at = 0;
  // A word already listed keeps its first replacement.
  if (!pairs.Words.Find(word, at)) {
    const std::int32_t index = pairs.Replacements.Add(Replacement);
    // The object slot carries an index, not a pointer: the first pair stores 0, the second 1.
    // Replacements must therefore keep its order.
    pairs.Words.AddObject(word, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(index)));
  }
  if (SpellcheckHooks().AddChangeAllPair) SpellcheckHooks().AddChangeAllPair(checker->Language, word, checker->ToWide(Replacement));
  return true;
}

// ---- Show next misspelling ------------------------------------------------------------------

bool FindNextMisspelling(TDoc& Doc, int Mode) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  TSpellcheckManager& manager = GetSpellcheckManager();
  const TFragment story = storyRange(Doc);
  // From just after the caret (pulled back to the start of the word there).
  TTextPos start = Doc.Caret;
  if (start.Par < Doc.GetParCount()) {
    const std::int32_t length = Doc.GetPar(start.Par)->GetLength();
    // Steps past the caret without leaving the paragraph. With a length of 10, a caret at 4 gives
    // 6, while one at 8 or 9 gives 9.
    start.Offset = std::min(start.Offset + (start.Offset >= length - 2 ? 1 : 2), length - 1);
    TSpellWordSpan w;
    std::int32_t lang = 0;
    manager.FindWordToCheck(Doc, start, w, lang);
    // A word found there sets the start back to its first letter, so it is not cut in two. With no
    // word the extra step is undone: 6 becomes 5.
    if (w.Span.Length > 0 && w.Span.Pos.Par == start.Par)
      start.Offset = w.Span.Pos.Offset;
    else if (start.Offset > 0)
      --start.Offset;
  }
  CollapseSelection(Doc, 0);
  // Read after the selection is collapsed, since the test against the last word shown needs the
  // caret as it stands now.
  const TTextPos caret = Doc.Caret;
  // Mode 4 looks at the words themselves: a word of no language has no mark.
  auto scanNoChecker = [&](TTextPos Pos, const TTextPos& To) -> bool {
    while (CompareTextPos(Pos, To) < 0 && Pos.Par < Doc.GetParCount()) {
      if (Pos.Offset >= Doc.GetPar(Pos.Par)->GetLength() - 1) {
        Pos = TTextPos{Pos.Par + 1, 0, 0, 0};
        continue;
      }
      TSpellWordSpan w;
      std::int32_t lang = 0;
      manager.FindWordToCheck(Doc, Pos, w, lang);
      if (w.Span.Length <= 0) {
        ++Pos.Offset;
        continue;
      }
      if (w.Span.Pos.Offset < Pos.Offset) {
        Pos.Offset = std::max(spanEnd(w.Span), Pos.Offset + 1);
        continue;
      }
      // A forced checker serves every language, so no word lacks a checker while one is set.
      if (!w.IsAddress && !manager.ForcedChecker && (lang == noLanguage || !manager.GetChecker(lang, true))) {
        PlaceCaret(Doc, w.Span.Pos, PlaceCaretCollapse);
        ScrollCaretIntoView(Doc, ScrollOrdinary);
        return true;
      }
      Pos.Offset = spanEnd(w.Span);
    }
    return false;
  };
  auto scan = [&](TTextPos From, const TTextPos& To) -> bool {
    if (Mode == 4) return scanNoChecker(From, To);
    // The marks of the range are made current, then the first one after From is taken.
    TFragment range{From, To};
    SpellcheckDocument(Doc, smRange, &range);
    for (TTextPos pos = From; pos.Par <= To.Par && pos.Par < Doc.GetParCount(); pos = TTextPos{pos.Par + 1, 0, 0, 0}) {
      const TPar* p = Doc.GetPar(pos.Par);
      // A paragraph whose stamp is not the current generation holds marks from before the last
      // reset, and these are not relied on.
      if (p->Spell().Stamp != manager.Generation) continue;
      std::int32_t best = -1, bestFrom = 0;
      for (std::int32_t i = 0; i < p->GetSpellMarkCount(); ++i) {
        const TSpellMark& m = p->GetSpellMark(i);
        // Mode 3 takes misspelt words only; the other modes that get here take the marks of every
        // other kind.
        const bool wanted = Mode == 3 ? m.Kind == SpellMarkMisspelt : m.Kind != SpellMarkMisspelt;
        // From counts only in the first paragraph and To only in the last: pos starts again at
        // offset 0 in each paragraph after the first.
        if (!wanted || m.From < pos.Offset || (pos.Par == To.Par && m.From >= To.Offset)) continue;
        // Mode 3: a word ending right at the caret was the one shown last.
        if (Mode == 3 && pos.Par == caret.Par && m.To == caret.Offset) continue;
        // Takes the mark nearest the start whatever order they are stored in: of marks at 30 and
        // 12, the one at 12 wins.
        if (best < 0 || m.From < bestFrom) best = i, bestFrom = m.From;
      }
      if (best >= 0) {
        const TSpellMark& m = p->GetSpellMark(best);
        // In mode 3 the caret goes behind the word, which is what lets the next call recognise it
        // and move on.
        PlaceCaret(Doc, TTextPos{pos.Par, Mode == 3 ? m.To : m.From, 0, 0}, PlaceCaretCollapse);
        ScrollCaretIntoView(Doc, ScrollOrdinary);
        return true;
      }
    }
    return false;
  };
  if (scan(start, story.EndPos)) return true;
  // Wraps round to the part before the start, so a mistake there is found only when none follows.
  return scan(story.StartPos, start);
}

bool SpellcheckIdleStep(TDoc& Doc) {
  CheckPendingWord(Doc, true);
  // Turns the document's spelling state into a search mode. State 5 searches only when
  // misspellings are known, state 1 restarts the background check instead of searching, and 0
  // means that there is nothing to look for.
  int mode = 0;
  switch (Doc.SpellState) {
    case 4: mode = 3; break;
    case 5: mode = Doc.HasMisspellings ? 3 : 0; break;
    case 3: mode = 4; break;
    case 1: RestartBackgroundSpellcheck(Doc); return false;
    default: return false;
  }
  if (mode == 0) return false;
  FindNextMisspelling(Doc, mode);
  TSpellcheckManager& manager = GetSpellcheckManager();
  // The word at the caret is worked out afresh after the move, and the result is judged by it and
  // not by what the search returned.
  manager.CheckWordAtCaret(Doc);
  const TMisspeltWordAtCaretPos& w = manager.WordAtCaret;
  return w.Span.Span.Length > 0 && (mode == 3 ? w.IsMisspelt : w.NoChecker);
}

// ---- the pop-up's commands --------------------------------------------------------------------

std::u16string ExaminedWordText() {
  const TMisspeltWordAtCaretPos& w = GetSpellcheckManager().WordAtCaret;
  // For a doubled word this is the whole pair with its gap, not just the second word.
  const std::string& text = w.IsDoubled ? w.DoubledPair : w.Word;
  if (w.Checker) return w.Checker->ToWide(text);
  std::u16string wide;
  // With no checker to convert the bytes, the default code page is used.
  AnsiToWideCP(text, DefaultCodePage, wide);
  return wide;
}

void IgnoreAllWords(std::int32_t Lang, const std::u16string& Word) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  TSpellchecker* checker = manager.GetChecker(Lang, true);
  if (!checker || Word.empty()) return;
  checker->IgnoreAll(checker->FromWide(Word));
  // The reset comes before the repaint: it moves the generation on, so that marks made while the
  // word still counted as wrong are out of date.
  manager.ResetSpellcheck();
  if (SpellcheckHooks().RepaintSpellMarks) SpellcheckHooks().RepaintSpellMarks();
}

void ClearIgnoredWords() {
  for (auto& c : GetSpellcheckManager().Checkers)
    if (c->IgnoredWords) c->IgnoredWords->Words.Clear();
}

bool HasUserDictionary(std::int32_t Lang) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  return checker && checker->EditableLexicons.Count > 0;
}

bool CreateUserDictionary(std::int32_t Lang) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  if (!checker) return false;
  checker->AddLexicon(MakeUserLexiconName(), 2);
  // Selects the last dictionary in the list, which AddWordToUserDictionary then uses when it is
  // given a negative index.
  checker->SelectedUserLexicon = checker->EditableLexicons.Count - 1;
  return checker->EditableLexicons.Count > 0;
}

bool AddWordToUserDictionary(std::int32_t Lang, const std::u16string& Word, std::int32_t Index) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  TSpellchecker* checker = manager.GetChecker(Lang, true);
  if (!checker || Word.empty() || checker->EditableLexicons.Count == 0) return false;
  // A negative index means the dictionary used last. It is clamped because the list may have
  // become shorter: a remembered 3 with two dictionaries gives 1.
  if (Index < 0) Index = std::clamp(checker->SelectedUserLexicon, 0, checker->EditableLexicons.Count - 1);
  // When the word is not added, the remembered dictionary and the spelling results stay as they
  // were.
  if (!checker->AddWord(checker->FromWide(Word), Index)) return false;
  checker->SelectedUserLexicon = Index;
  manager.ResetSpellcheck();
  if (SpellcheckHooks().RepaintSpellMarks) SpellcheckHooks().RepaintSpellMarks();
  return true;
}

std::vector<std::string> ExaminedWordDictionaries() {
  std::vector<std::string> out;
  const TMisspeltWordAtCaretPos& w = GetSpellcheckManager().WordAtCaret;
  if (!w.Checker) return out;
  // The order is that of EditableLexicons, so a position in this list serves as Index for
  // AddWordToUserDictionary.
  for (std::int32_t i = 0; i < w.Checker->EditableLexicons.Count; ++i) out.push_back(w.Checker->EditableLexicons.Get(i));
  return out;
}

void ReloadLexicons() {
  TSpellcheckManager& manager = GetSpellcheckManager();
  for (auto& c : manager.Checkers)
    if (c->LexiconsLoaded) c->ReloadLexicons();
  manager.ResetSpellcheck();
  if (SpellcheckHooks().RepaintSpellMarks) SpellcheckHooks().RepaintSpellMarks();
}

// ---- the capitalisation of an added word ------------------------------------------------------

bool WordCaseNeedsChoice(const std::string& Word, std::int32_t Lang, TWordCaseForms& Forms) {
  // Stays in force until the function returns, so it has to stand before the case tests and
  // conversions.
  TCompareLocaleScope scope(Lang);
  // Nothing is asked for a single character, a lower-case word or one of mixed case, and Forms is
  // left untouched then.
  if (Word.size() <= 1 || IsAllLower(Word) || IsMixedCase(Word)) return false;
  Forms.AllUpper = IsAllUpper(Word);
  Forms.Upper = UpperCase8(Word);
  Forms.Lower = LowerCase8(Word);
  const std::int32_t primary = PrimaryLanguage(Lang);
  const bool apostrophes = primary == 9 || primary == 12 || primary == 16;
  // Starts from the lower-case form and raises the first letter and each letter after a hyphen:
  // "NORTH-EAST" becomes "North-East". After an apostrophe this depends on the language: "O'CLOCK"
  // gives "O'Clock" for primary languages 9, 12 and 16, and "O'clock" for others.
  Forms.Capitalised = Forms.Lower;
  for (std::size_t i = 0; i < Forms.Capitalised.size(); ++i)
    if (i == 0 || Forms.Capitalised[i - 1] == '-' || (apostrophes && Forms.Capitalised[i - 1] == '\''))
      Forms.Capitalised[i] = static_cast<char>(UpperChar8(static_cast<std::uint8_t>(Forms.Capitalised[i])));
  return true;
}
