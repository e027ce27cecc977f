// The AutoCorrect operations: after a key, one rule at one position, a range,
// and the interactive pass of the AutoCorrect command.
#include "proofing/AutocorrectPass.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/text/CharClasses.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/Typing.h"
#include "platform/backend/Backend.h"
#include "platform/window/WinUser.h"
#include "platform/keyboard/VirtualKeys.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"

namespace {

// TLinksAsWords sets this bit in Options.Edit.Flags for the length of a scope, so that GetWordAt
// takes an address as one word.
constexpr std::uint32_t linksAsWordsFlag = 0x100;
// The view option of the nonprinting symbols and the command that switches it.
constexpr std::uint16_t viewSpecialSymbols = 0x40;
constexpr std::int32_t cmdShowNonprinting = 6000;

// Rule numbers become bits here, so the tables below can list numbers and the callers test them
// with mask & RuleBit(rule).
std::uint32_t rules(std::initializer_list<std::int32_t> List) {
  std::uint32_t m = 0;
  for (const std::int32_t r : List) m |= RuleBit(r);
  return m;
}

// The mask after a space plus rules 11, 15 and 16. Rule 3 is in none of the typing masks, because
// AutoCorrectAfterKey runs it by itself in a second call.
const std::uint32_t maskAfterEnter = rules({0, 1, 2, 4, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const std::uint32_t maskAfterSpace = rules({0, 1, 2, 4, 8, 9, 10, 12, 13, 14});
// Rule 6 runs after a typed sign only for the signs it spaces while typing
// (a nonbreaking space before a French colon).
const std::uint32_t maskAfterOther = rules({0, 1, 2, 4, 6, 8, 9, 12, 13, 14});
// Rules 4 to 7 are left out here and wait for the second sweep, which then works on text the other
// rules have already corrected.
const std::uint32_t maskFirstSweep = rules({0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const std::uint32_t maskRangeSecond = rules({4, 5, 6, 7});
// Unlike the range mask, this one repeats rules 11 and 16, so the interactive pass tries them in
// both sweeps.
const std::uint32_t maskDocumentSecond = rules({4, 5, 6, 7, 11, 16});

bool isSpaceLikeChar(std::uint8_t c) { return c == 32 || c == 12 || (c >= 19 && c <= 21); }
// An offset outside the paragraph gives 0 instead of failing. The text is fetched again on each
// call, so the answer stays right after a correction has changed the paragraph.
std::uint8_t charAt(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const std::string_view t = Doc.GetPar(Par)->CharText().View();
  return Offset >= 0 && static_cast<std::size_t>(Offset) < t.size() ? static_cast<std::uint8_t>(t[static_cast<std::size_t>(Offset)]) : 0;
}

// The edit option that makes web and e-mail addresses count as words, on for a while.
class TLinksAsWords {
 public:
  // The whole flags word is saved and put back. A change made to Options.Edit.Flags while such an
  // object lives is lost when it ends, and nested objects unwind in reverse order.
  TLinksAsWords() : saved_(Options.Edit.Flags) { Options.Edit.Flags |= linksAsWordsFlag; }
  ~TLinksAsWords() { Options.Edit.Flags = saved_; }

 private:
  std::int32_t saved_;
};

// Where a sweep over a paragraph begins: after the word at From (addresses
// whole, apostrophes separating), at most the paragraph's last character.
std::int32_t sweepStart(TDoc& Doc, std::int32_t Par, std::int32_t From) {
  // In a paragraph of length 8 that begins "the cat", From 0 finds a word of length 3 and gives
  // min(0 + 3 + 1, 7) = 4, just behind the space. The rules look back from such an offset. An
  // empty paragraph gives 0, and the caller's loop does not run.
  const std::int32_t length = Doc.GetPar(Par)->GetLength();
  TTextSpan word;
  TLinksAsWords links;
  // The apostrophe setting is global, so the two calls must stay paired around GetWordAt, with no
  // return between them.
  DisableApostropheWordChars();
  GetWordAt(Doc, TTextPos{Par, From, 0, 0}, word);
  EnableApostropheWordChars();
  // A word found in another paragraph or starting after From counts as length 0, and the sweep
  // then starts one character on.
  const std::int32_t wordLength = word.Pos.Par == Par && word.Pos.Offset <= From ? word.Length : 0;
  return std::min(From + wordLength + 1, std::max(0, length - 1));
}

// The next scan offset after Offset.
std::int32_t advance(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  // Jumps over a word or a file path in one step and otherwise moves one character. At offset 4 of
  // "the cat" the word ends at 7, which is the result. The result is greater than Offset on each
  // path, and the callers' loops rely on this to end.
  const std::int32_t last = Doc.GetPar(Par)->GetLength() - 1;
  const std::uint8_t c = charAt(Doc, Par, Offset);
  bool jump = false;
  if (Offset < last) {
    if (!IsAutocorrectSeparator(c)) {
      jump = true;
    } else {
      TTextSpan path;
      GetFilePathAt(Doc, TTextPos{Par, Offset, 0, 0}, path);
      // A path is jumped only from its first character. When the offset is already inside one, the
      // scan goes on by single characters.
      jump = path.Length > 0 && path.Pos.Offset == Offset;
    }
  }
  if (jump) {
    TLinksAsWords links;
    TTextSpan word;
    GetWordAt(Doc, TTextPos{Par, Offset, 0, 0}, word);
    // When GetWordAt finds nothing in this paragraph, the step falls back to one character.
    const std::int32_t end = word.Pos.Par == Par && word.Length > 0 ? word.Pos.Offset + word.Length : Offset + 1;
    if (end >= last) return std::max(end, Offset + 1);
    return std::max(end, Offset + 1);
  }
  return Offset + 1;
}

// The first-sweep mask at a scan offset.
std::uint32_t firstSweepMask(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  // There is no character two places back yet, so nothing but the replacement of rule 0 is tried.
  if (Offset <= 1) return RuleBit(0);
  // Offset - 2 is the last character of a word whose following sign has just been passed: at
  // offset 4 of "the cat" it is the "e". If a separator stands there, no word ended here, and just
  // rule 0 is left, with rule 10 added when a link covers that place.
  if (IsAutocorrectSeparator(charAt(Doc, Par, Offset - 2))) {
    TTextSpan link;
    GetLinkAt(Doc, TTextPos{Par, Offset - 2, 0, 0}, link);
    return RuleBit(0) | (link.Length > 0 ? RuleBit(10) : 0);
  }
  return maskFirstSweep;
}

// Returns true when CheckWord answers 0. A language without a checker gives false, so the caller
// treats its words as not known to be correct.
bool correctlySpelled(const std::string& Word, std::int32_t Lang) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  if (!checker) return false;
  // The "Ignore ..." options would call "TWo" or "cAPS" correct: they are
  // held off for this one check.
  TSpellcheckManager& m = GetSpellcheckManager();
  // The earlier value is kept instead of clearing the four bits afterwards, because some of them
  // may already have been suspended by someone else.
  const std::uint16_t held = m.SuspendedFlags;
  m.SuspendedFlags |= soIgnoreCapitalised | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase;
  const int result = checker->CheckWord(Word, nullptr, false, nullptr, Lang);
  m.SuspendedFlags = held;
  return result == 0;
}

// The pass state of the AutoCorrect command.
struct TDocumentRun {
  TDoc& Doc;
  // Counts accepted changes. It also tells the first one, which begins the undo chain, from the
  // later ones.
  std::int32_t Changes = 0;
  // Set when the user answers acaAutoCorrectAll. From then on decide() answers from the stored
  // decisions without asking.
  bool AllMode = false;
  bool Cancelled = false;

  // Decides about the change of Rule that the last operation made; the answer.
  std::int32_t decide(std::int32_t Rule) {
    // One entry per rule: 0 is undecided, 1 accepts and 2 rejects for the rest of the run. Rule 0
    // does not use its entry, since its decisions are kept per replaced key in RunDecisions.
    auto& state = AutocorrectRunState();
    const TAutocorrectRecord& r = LastAutocorrect();
    const std::int32_t lang = GetCaretLanguage(Doc);
    TAutocorrectLangOptions& o = AutocorrectLangOptions(lang);
    std::int32_t keyDecision = 0;
    if (Rule == 0) {
      std::int32_t i = 0;
      const std::string key = WideToAnsiKey(r.MatchKey, lang);
      // The decision itself, 1 or 2, is stored in the list's object pointer. It points to nothing
      // and must not be dereferenced or freed.
      if (o.RunDecisions.Find(key, i)) keyDecision = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(o.RunDecisions.GetObject(i)));
    }
    if (AllMode) {
      // In this mode a key without a decision is accepted, so just the keys the user rejected for
      // good are left alone.
      if (Rule == 0) return keyDecision == 2 ? acaReject : acaAccept;
      return state[static_cast<std::size_t>(Rule)] == 1 ? acaAccept : acaReject;
    }
    if (Rule != 0 && state[static_cast<std::size_t>(Rule)] == 1) return acaAccept;
    if (Rule != 0 && state[static_cast<std::size_t>(Rule)] == 2) return acaReject;
    if (Rule == 0 && keyDecision == 1) return acaAccept;
    if (Rule == 0 && keyDecision == 2) return acaReject;
    auto& hooks = AutocorrectPassHooks();
    // With no interface to ask, the change is accepted.
    if (!hooks.Ask) return acaAccept;
    const std::int32_t answer = hooks.Ask(Doc, DescribeCorrection(Rule, lang), r.ReportWord, lang, false);
    // Tells AutoCorrectCommand that there is a pop-up to consult after each paragraph.
    if (GetAutocorrectManager()) GetAutocorrectManager()->PopupShown = 1;
    // A pop-up that ends without an answer cancels the pass.
    return answer == acaNone ? acaCancel : answer;
  }

  static std::string WideToAnsiKey(const std::u16string& Key, std::int32_t Lang) {
    std::string s;
    const std::uint32_t cp = AutocorrectCodePage(Lang);
    (void)cp;
    // Each UTF-16 unit gives one byte, "?" where the class byte is 0. decide() and remember() must
    // build keys the same way, or a stored decision would not be found again.
    for (const char16_t c : Key) s += static_cast<char>(CharClassByte(c) ? CharClassByte(c) : '?');
    return s;
  }

  // Keeps an "all" answer for the rest of the run. It reads the key from LastAutocorrect(), so it
  // has to be called before the next rule is tried.
  void remember(std::int32_t Rule, std::int32_t Value) {
    if (Rule != 0) {
      AutocorrectRunState()[static_cast<std::size_t>(Rule)] = static_cast<std::uint8_t>(Value);
      return;
    }
    const std::int32_t lang = GetCaretLanguage(Doc);
    TAutocorrectLangOptions& o = AutocorrectLangOptions(lang);
    const std::string key = WideToAnsiKey(LastAutocorrect().MatchKey, lang);
    std::int32_t i = 0;
    // The old entry is removed first, so that a new answer for the same key replaces it.
    if (o.RunDecisions.Find(key, i)) o.RunDecisions.Delete(i);
    o.RunDecisions.AddObject(key, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Value)));
  }

  // The redo history is cleared too, so a change the user turned down cannot be brought back with
  // Redo.
  void undoLast() {
    Doc.UndoStep(false);
    Doc.ClearRedoHistory();
  }

  // Processes one paragraph; false when the pass was cancelled.
  bool paragraph(std::int32_t Par) {
    if (AutocorrectPassHooks().StepProgress) AutocorrectPassHooks().StepProgress();
    TParTextScope textScope;  // paragraphs far from the view leave no text behind
    // The second sweep starts again at the beginning of the paragraph, over the text as the first
    // one left it.
    for (int sweep = 0; sweep < 2 && !Cancelled; ++sweep) {
      std::int32_t offset = sweepStart(Doc, Par, 0);
      // Paragraph count and length are read anew in each round, because an accepted change can
      // alter both.
      while (!Cancelled && Par < Doc.GetParCount() && offset < Doc.GetPar(Par)->GetLength()) {
        const std::uint32_t mask = sweep == 0 ? firstSweepMask(Doc, Par, offset) : maskDocumentSecond;
        std::int32_t next = -1;
        for (std::int32_t rule = 0; rule < AutocorrectRuleCount && !Cancelled; ++rule) {
          if (!(mask & RuleBit(rule))) continue;
          // The history index is the sign of a change: if it is the same after the operation, the
          // rule found nothing to do and the user is not asked.
          const std::int32_t before = Doc.HistoryIndex;
          // Start and end are equal on purpose. The worker takes an empty range as a request for
          // one rule at one position.
          TFragment at{TTextPos{Par, offset, 0, 0}, TTextPos{Par, offset, 0, 0}};
          std::uint8_t r = static_cast<std::uint8_t>(rule);
          Doc.PerformOperation(okAutoCorrectRange, {&at, &r});
          if (Doc.HistoryIndex == before) continue;
          // The change is already in the document when the question is put, so accepting needs no
          // further edit and rejecting means undoing.
          const std::int32_t answer = decide(rule);
          switch (answer) {
            case acaAccept:
            case acaAcceptAll:
            case acaAutoCorrectAll: {
              if (answer == acaAcceptAll) remember(rule, 1);
              if (answer == acaAutoCorrectAll) {
                // Rules already rejected for the run hold 2 and keep it; the undecided ones alone
                // turn to accepted.
                for (auto& s : AutocorrectRunState())
                  if (s == 0) s = 1;
                AllMode = true;
              }
              // The test uses the count before the increment: the first accepted change stays
              // unchained, and the second and later ones are chained.
              if (Changes++ > 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
              // The scan goes on from the caret the operation left, if it is still in this
              // paragraph, and never goes back behind an earlier result.
              next = std::max(next, Doc.Caret.Par == Par ? Doc.Caret.Offset : offset);
              if (rule == 6 && LastAutocorrect().SpaceBeforeAdded) ++next;
              // The remaining rules of this round run at the new offset, though with the mask
              // worked out for the old one.
              offset = next;
              break;
            }
            case acaReject:
            case acaRejectAll: {
              // Taken before the undo, while the record still belongs to the change being
              // rejected.
              const std::int32_t spaceEnd = LastAutocorrect().SpaceEnd;
              undoLast();
              if (answer == acaRejectAll) remember(rule, 2);
              // The spaces left as they were are not looked at again.
              if (rule == 5) next = std::max(next, spaceEnd);
              break;
            }
            // Any other answer cancels. The change in question is undone, while those accepted
            // earlier stay in the document.
            default:
              undoLast();
              Cancelled = true;
              break;
          }
        }
        if (Cancelled) break;
        // Starting from the larger of the two keeps the scan from asking again about text already
        // decided.
        offset = advance(Doc, Par, std::max(offset, next));
      }
    }
    return !Cancelled;
  }
};

}  // namespace

// One shared set, built on first use. Its members may be null, so the callers test each one before
// calling it.
TAutocorrectPassHooks& AutocorrectPassHooks() {
  static TAutocorrectPassHooks hooks;
  return hooks;
}

// Gives the rules for the typed key: 13 gets the Enter set and 32 the space set, while "." (46)
// gets the third, which lacks rule 10 but has rule 6.
std::uint32_t TypingRuleMask(std::uint8_t Key) {
  if (Key == 13) return maskAfterEnter;
  if (Key == 9 || Key == 11 || Key == 12 || Key == 15 || Key == 32 || Key == 150 || Key == 151) return maskAfterSpace;
  return maskAfterOther;
}

// Runs the key's rules at the typed position, then rule 3 on the word before it, and last puts
// caret and character format right. A position outside the document is ignored.
void AutoCorrectAfterKey(TDoc& Doc, std::uint8_t Key, const TTextPos& At) {
  TTextPos pos = At;
  if (pos.Par < 0 || pos.Par >= Doc.GetParCount()) return;
  const TTextPos caretBefore = Doc.Caret;
  // After Enter the rules look at the end of the paragraph it ended.
  if (Key == 13 && pos.Offset == 0 && pos.Par > 0) {
    // Enter has already moved the position to the start of the new paragraph, so the text to
    // correct ends in the one before. A last character with a code below 9 is stepped over.
    --pos.Par;
    pos.Offset = Doc.GetPar(pos.Par)->GetLength();
    if (pos.Offset > 0 && charAt(Doc, pos.Par, pos.Offset - 1) < 9) --pos.Offset;
  }
  // A web address being typed: no sentence capital after it.
  bool typingAddress = false;
  {
    std::int32_t s = pos.Offset;
    while (s > 0 && !isSpaceLikeChar(charAt(Doc, pos.Par, s - 1)) && charAt(Doc, pos.Par, s - 1) >= 32) --s;
    if (s < pos.Offset) {
      std::string text;
      GetSpanText8(Doc, TTextSpan{TTextPos{pos.Par, s, 0, 0}, pos.Offset - s}, text);
      typingAddress = HasURLScheme(text) || text.rfind("www", 0) == 0;
    }
  }
  const std::int32_t lang = GetCaretLanguage(Doc);
  // Kept because a correction can change the current format; it is put back below, so that typing
  // goes on in the format the user had.
  const TCharFormat caretFormat = Doc.CurrentCharFormat;
  // The word before the key: found again after the first pass by its start.
  std::int32_t wordStart = -1;
  {
    // With "teh " and offset 4 the loop stops at 3, the word is looked up at 2, and wordStart
    // becomes 0. The start is kept because a correction can change the word's length.
    std::int32_t e = pos.Offset;
    while (e > 0 && IsAutocorrectSeparator(charAt(Doc, pos.Par, e - 1))) --e;
    if (e > 0) {
      TTextSpan w;
      GetWordAt(Doc, TTextPos{pos.Par, e - 1, 0, 0}, w);
      if (w.Length > 0 && w.Pos.Par == pos.Par) wordStart = w.Pos.Offset;
    }
  }
  const std::int32_t history = Doc.HistoryIndex;
  (void)history;
  const std::int32_t linePar = pos.Par;
  // The colon of an address's scheme takes no space before it.
  const std::uint32_t mask = TypingRuleMask(Key) & (typingAddress ? ~RuleBit(6) : ~0u);
  // pos is passed to be updated: after a change it holds the matching place in the corrected text,
  // and the caret is worked out from it below.
  bool changed = AutoCorrectText(Doc, pos, mask, lang, acModeTyping);
  // Read before the next AutoCorrectText call, which may overwrite the record. Once the line is a
  // table, the old offsets no longer fit, and rule 3 is skipped.
  const bool tableMade = LastAutocorrect().TablesCreated;
  if (!tableMade && wordStart >= 0 && !typingAddress && Key != '@' && wordStart < Doc.GetPar(pos.Par)->GetLength()) {
    TTextSpan w;
    GetWordAt(Doc, TTextPos{pos.Par, wordStart, 0, 0}, w);
    if (w.Length > 0 && w.Pos.Par == pos.Par) {
      // One place beyond the character that follows the word, as in sweepStart: a word at 0 of
      // length 3 gives 4. The paragraph must have a character there, so a length of at least 5 is
      // needed.
      TTextPos after{pos.Par, w.Pos.Offset + w.Length + 1, 0, 0};
      if (after.Offset <= Doc.GetPar(pos.Par)->GetLength() - 1) {
        const std::int32_t delta = pos.Offset;
        if (AutoCorrectText(Doc, after, RuleBit(3), lang, acModeTyping)) {
          changed = true;
          pos.Offset = delta;
        }
      }
    }
  }
  if (changed) Doc.CurrentCharFormat = caretFormat;
  // The caret after the operation: by Pos in the caret's paragraph, else
  // where it was (the paragraph Enter made).
  TTextPos caret = pos;
  if (tableMade) {
    // A line became a table: the caret at the start of its first cell.
    caret = TTextPos{linePar, 0, 0, 0};
  } else if (pos.Par == caretBefore.Par) {
    if (Key == 11 || Key == 12 || Key == 15) ++caret.Offset;
    // The caret may stand on the paragraph's last character but not behind it.
    caret.Offset = std::min(caret.Offset, Doc.GetPar(caret.Par)->GetLength() - 1);
  } else {
    caret = caretBefore;
    // The corrections may have left fewer or shorter paragraphs, so the old caret is fitted to
    // what is there now.
    caret.Par = std::min(caret.Par, Doc.GetParCount() - 1);
    caret.Offset = std::min(caret.Offset, std::max(0, Doc.GetPar(caret.Par)->GetLength() - 1));
  }
  // The caret goes both into the document and into the pending post-actions, so that the two
  // agree. Without a change, neither is touched.
  if (changed) {
    Doc.Caret = caret;
    Doc.GetPostActions().CaretPos = caret;
  }
}

void AutoCorrectWithOption(TDoc& Doc, const TTextPos& Pos, std::int32_t Rule) {
  TTextPos pos = Pos;
  // The language is that of the character before the position, since the rule looks back at text
  // already written.
  const std::int32_t lang = GetLanguageAt(Doc, Pos.Par, Pos.Offset > 0 ? Pos.Offset - 1 : 0);
  if (AutoCorrectText(Doc, pos, RuleBit(Rule), lang, acModeRange)) {
    // The caret after the change it made.
    Doc.Caret = Doc.GetPostActions().CaretPos;
  }
}

void AutoCorrectRange(TDoc& Doc, const TFragment& Range, std::uint32_t Allowed) {
  const std::int32_t par = Range.StartPos.Par;
  if (par < 0 || par >= Doc.GetParCount()) return;
  // Just the paragraph the range starts in is handled. A range that ends in a later one is cut at
  // this paragraph's end.
  std::int32_t end = Range.EndPos.Par == par ? Range.EndPos.Offset : Doc.GetPar(par)->GetLength();
  for (int sweep = 0; sweep < 2; ++sweep) {
    std::int32_t offset = sweepStart(Doc, par, Range.StartPos.Offset);
    while (offset < end) {
      // Allowed narrows both sweeps. With RuleBit(8) alone, the second mask becomes 0 and that
      // sweep changes nothing.
      const std::uint32_t mask = (sweep == 0 ? firstSweepMask(Doc, par, offset) : maskRangeSecond) & Allowed;
      for (std::int32_t rule = 0; rule < AutocorrectRuleCount; ++rule) {
        if (!(mask & RuleBit(rule))) continue;
        const std::int32_t length = Doc.GetPar(par)->GetLength();
        TTextPos pos{par, offset, 0, 0};
        // Asked anew for each rule, because the range can hold text in several languages.
        const std::int32_t lang = GetLanguageAt(Doc, par, offset > 0 ? offset - 1 : 0);
        if (AutoCorrectText(Doc, pos, RuleBit(rule), lang, acModeRange)) {
          // The end moves with the text. If a change shortens the paragraph from 30 to 28, delta
          // is -2 and an end of 20 becomes 18, so the sweep neither leaves the range nor stops
          // early.
          const std::int32_t delta = Doc.GetPar(par)->GetLength() - length;
          end += delta;
          offset = pos.Offset;
        }
      }
      offset = advance(Doc, par, offset);
    }
  }
}

// Returns the number of accepted changes, 0 when there is no paragraph to visit, and -1 when the
// user cancelled.
std::int32_t AutoCorrectCommand(TDoc& Doc) {
  auto& hooks = AutocorrectPassHooks();
  // The paragraphs to visit: the selection's, or the main text and the notes
  // (the header or footer being edited) from the caret's on and around.
  std::vector<std::int32_t> pars;
  if (Doc.Selection && !Doc.Selection->IsEmpty()) {
    for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i) {
      const TFragment& f = *Doc.Selection->GetItem(i);
      // Paragraphs are visited whole, even if partly selected. The test against the last one added
      // keeps two pieces in one paragraph from listing it twice.
      for (std::int32_t p = f.StartPos.Par; p <= f.EndPos.Par; ++p)
        if (pars.empty() || pars.back() < p) pars.push_back(p);
    }
  } else {
    TFragment range;
    GetMainAndNotesRange(Doc, range);
    const std::int32_t first = range.StartPos.Par, last = range.EndPos.Par;
    // With paragraphs 0 to 9 and the caret in 4, the order is 4 to 9, then 0 to 3. The std::max
    // keeps the upper bound from falling below the lower, which std::clamp requires.
    const std::int32_t from = std::clamp(Doc.Caret.Par, first, std::max(first, last));
    for (std::int32_t p = from; p <= last; ++p) pars.push_back(p);
    for (std::int32_t p = first; p < from; ++p) pars.push_back(p);
  }
  if (pars.empty()) return 0;
  // Done after the list is built, because this replaces the selection the list was read from.
  SetSelection(Doc, pars[0], 0, pars[0], 0, 0);
  Doc.Caret = TTextPos{pars[0], 0, 0, 0};
  // The first of two flags pushed here. They come off in reverse order, so each exit below needs
  // exactly two PopFlag calls.
  Doc.PushFlag(mfAutoCorrectRunning);
  TAutocorrectManager* manager = GetAutocorrectManager();
  if (manager) manager->BeginDocumentRun();
  // The nonprinting symbols are shown while the pass runs, so that the
  // spaces it asks about can be seen.
  const bool toggleSymbols = !(Options.View.Flags & viewSpecialSymbols) && hooks.RunCommand;
  if (toggleSymbols) hooks.RunCommand(cmdShowNonprinting);
  if (hooks.BeginProgress) hooks.BeginProgress(static_cast<std::int32_t>(pars.size()), "Performing AutoCorrect ...");
  Doc.PushFlag(mfNoSpellcheckRestart);
  if (hooks.SetBusy) hooks.SetBusy(true);
  TDocumentRun run{Doc};
  // Cleared before and after the run, so that "all" answers last for one run.
  AutocorrectRunState().fill(0);
  try {
    TLinksAsWords links;
    for (const std::int32_t p : pars) {
      if (p >= Doc.GetParCount() || !run.paragraph(p)) break;
      // Once a pop-up has appeared, it is consulted after each paragraph, with empty texts and
      // true as the last argument. An answer of acaCancel ends the pass there.
      if (manager && manager->PopupShown && hooks.Ask &&
          hooks.Ask(Doc, std::string(), std::string(), GetCaretLanguage(Doc), true) == acaCancel) {
        run.Cancelled = true;
        break;
      }
    }
  } catch (...) {
    // The same clean-up as on the normal way out, in the same order, before the exception goes on.
    // A step added to one must be added to the other.
    if (hooks.SetBusy) hooks.SetBusy(false);
    Doc.PopFlag();
    if (hooks.EndProgress) hooks.EndProgress(false);
    if (toggleSymbols) hooks.RunCommand(cmdShowNonprinting);
    AutocorrectRunState().fill(0);
    if (manager) manager->EndDocumentRun();
    Doc.PopFlag();
    throw;
  }
  if (hooks.SetBusy) hooks.SetBusy(false);
  Doc.PopFlag();
  if (hooks.EndProgress) hooks.EndProgress(!run.Cancelled);
  if (toggleSymbols) hooks.RunCommand(cmdShowNonprinting);
  if (manager) manager->EndDocumentRun();
  AutocorrectRunState().fill(0);
  Doc.PopFlag();
  // Changes accepted before the cancel stay in the document, though their number is not reported.
  if (run.Cancelled) return -1;
  if (hooks.Inform) {
    char text[80];
    std::snprintf(text, sizeof text, "AutoCorrect complete.\r%d change(s) made.", run.Changes);
    hooks.Inform(text);
  }
  return run.Changes;
}

// The counter runs from 0 to 6. The sixth tick undoes the change and the seventh redoes it, so the
// text before the change shows for one tick in seven.
void TAutocorrectBlink::Tick() {
  if (!Doc) return;
  Count = (Count + 1) % 7;
  if (Count == 6 && !Undone) {
    Doc->UndoStep(true);
    Undone = true;
  } else if (Count == 0 && Undone) {
    Doc->RedoStep();
    Undone = false;
  }
}

// Leaves the document with the change in place, whichever phase the blinking was in. With Doc
// null, later ticks do nothing.
void TAutocorrectBlink::Stop() {
  if (Doc && Undone) Doc->RedoStep();
  Undone = false;
  Count = 0;
  Doc = nullptr;
}

void InstallAutocorrectWorkers() {
  SetOperationWorker(okAutoCorrectKey, [](TDoc& Doc, TOperationArgs& Args) {
    // The key's code is argument 0 and the position argument 1; without a position nothing is
    // done.
    const auto* pos = static_cast<const TTextPos*>(Args.Arg(1));
    if (!pos) return;
    AutoCorrectAfterKey(Doc, Args.Byte(0), *pos);
  });
  SetOperationWorker(okAutoCorrectRange, [](TDoc& Doc, TOperationArgs& Args) {
    const auto* range = static_cast<const TFragment*>(Args.Arg(0));
    if (!range) return;
    const std::uint8_t option = Args.Byte(1);
    // An empty range, as the interactive pass sends it, means one rule at that position, and here
    // option 0 is rule 0. For a range with text, 0 stands for rule 8 instead.
    if (range->StartPos.Par == range->EndPos.Par && range->StartPos.Offset == range->EndPos.Offset) {
      AutoCorrectWithOption(Doc, range->StartPos, option);
    } else {
      // Text an editing command inserted: its ordinal endings.
      AutoCorrectRange(Doc, *range, option == 0 ? RuleBit(8) : RuleBit(option));
    }
  });
  AutocorrectEngineHooks().IsCorrectlySpelled = correctlySpelled;
  // The low bit of GetKeyState is the toggle state, so this tells whether Caps Lock is on, not
  // whether the key is held down.
  AutocorrectEngineHooks().CapsLockOn = [] { return (GetKeyState(VK_CAPITAL) & 1) != 0; };
  AutocorrectEngineHooks().SwitchCapsLockOff = [] { CurrentBackend().SetCapsLock(false); };
  // Passes on just the text span of what the spelling checker finds, and Lang is filled in by the
  // same call.
  AutocorrectEngineHooks().WordToCheckAt = [](TDoc& Doc, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) {
    TSpellWordSpan span;
    GetSpellcheckManager().FindWordToCheck(Doc, Pos, span, Lang);
    Word = span.Span;
  };
}
