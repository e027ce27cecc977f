// The repetition and overlong-sentence searches, the phrase growing around a
// repetition and the ignored pairs added from a shown repetition.
#include "proofing/OverusedRepetitions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/ModeFlags.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/TextAccess.h"
#include "proofing/OverusedHooks.h"
#include "proofing/OverusedWords.h"
#include "proofing/WordHelpers.h"

// One record for the whole program, made at the first call; callers get a reference, so a member
// set through it is seen by every later search.
TOverusedWordsHooks& OverusedWordsHooks() {
  static TOverusedWordsHooks hooks;
  return hooks;
}

namespace {

// The repetition search passes over words in this language, and a phrase does not grow across
// them.
constexpr std::int32_t NoLanguage = 1024;

void tellNothingFound(const char* Text) {
  TOverusedWordsHooks& h = OverusedWordsHooks();
  if (h.Quiet && h.Quiet()) return;
  if (h.ShowInformation) h.ShowInformation(Text);
}

void leaveHeaderFooter(TDoc& Doc) {
  if (Doc.EditedHeaderFooter && OverusedWordsHooks().LeaveHeaderFooter) OverusedWordsHooks().LeaveHeaderFooter(Doc);
}

std::int32_t parLength(TDoc& Doc, std::int32_t Par) { return Doc.GetPar(Par)->GetLength(); }

// The position lies at the end of the range: in its last paragraph at or
// after the paragraph mark.
bool atRangeEnd(TDoc& Doc, const TTextPos& Pos, const TFragment& Range) {
  // The mark takes the last position: in a final paragraph of length 10, offset 9 is already the
  // end.
  return Pos.Par >= Range.EndPos.Par && Pos.Offset >= parLength(Doc, Range.EndPos.Par) - 1;
}

// Takes an unsigned char because the labels from 0x84 up would not match a negative plain char.
bool isSeparatorChar(unsigned char C) {
  switch (C) {
    case ' ': case '-': case 0x22: case 0x27: case 0x60:
    case 0x84: case 0x91: case 0x92: case 0x93: case 0x94: case 0xAB: case 0xBB:
      return true;
    default:
      return false;
  }
}

struct TNeighbour {
  TTextSpan Span;
  std::string Text, Separator;
};

// The word just before (Before) or after a phrase in the same paragraph,
// with only blanks, hyphens and quotes between them.
bool neighbourWord(TDoc& Doc, const TTextSpan& Phrase, bool Before, TNeighbour& N) {
  TTextPos p;
  if (Before) {
    PrevWordStart(Doc, Phrase.Pos, p);
    // A word before the phrase needs at least one character and one separator, so for a phrase at
    // offset 10 it must start at 8 or earlier. A step into another paragraph ends the growth.
    if (p.Par != Phrase.Pos.Par || p.Offset > Phrase.Pos.Offset - 2) return false;
  } else {
    const TTextPos end{Phrase.Pos.Par, Phrase.Pos.Offset + Phrase.Length, 0, 0};
    NextWordStart(Doc, end, p);
    if (p.Par != Phrase.Pos.Par || p.Offset <= end.Offset) return false;
  }
  if (GetLanguageAt(Doc, p.Par, p.Offset + 1) == NoLanguage) return false;
  GetWordAt(Doc, p, N.Span);
  if (N.Span.Length <= 0 || N.Span.Pos.Par != Phrase.Pos.Par) return false;
  // Language 0 keeps the quotes as typed. The call also trims apostrophes off N.Span, so the gap
  // measured below includes them and they end up in the separator.
  N.Text = OverusedWordText(Doc, N.Span, 0);
  if (N.Text.empty()) return false;
  TFragment gap;
  if (Before) {
    // A word that reaches into the phrase would give a gap of negative length.
    if (N.Span.Pos.Offset + N.Span.Length > Phrase.Pos.Offset) return false;
    MakeFragment(p.Par, N.Span.Pos.Offset + N.Span.Length, p.Par, Phrase.Pos.Offset, gap);
  } else {
    if (N.Span.Pos.Offset < Phrase.Pos.Offset + Phrase.Length) return false;
    MakeFragment(p.Par, Phrase.Pos.Offset + Phrase.Length, p.Par, N.Span.Pos.Offset, gap);
  }
  GetFragmentText8(Doc, gap, N.Separator);
  if (N.Separator.empty()) return false;
  for (char c : N.Separator)
    if (!isSeparatorChar(static_cast<unsigned char>(c))) return false;
  return true;
}

// Selects A, adds B as a second fragment and brings both into view. Later calls rely on this
// order: the first item of the selection is the first phrase, and the last item is its repetition.
void showPhrases(TDoc& Doc, const TTextSpan& A, const TTextSpan& B) {
  SetSelection(Doc, A.Pos.Par, A.Pos.Offset, A.Pos.Par, A.Pos.Offset + A.Length, ssNoUIUpdate);
  RememberSelection(Doc);
  SetSelection(Doc, B.Pos.Par, B.Pos.Offset, B.Pos.Par, B.Pos.Offset + B.Length, ssNoUIUpdate | ssAddFragment);
  UpdateCurrentFormat(Doc);
  Doc.PushFlag(mfPaintingSuspended);
  MoveCaretTo(Doc, A.Pos.Par, A.Pos.Offset + A.Length, 0, 0);
  ScrollCaretIntoView(Doc, ScrollNearTop);
  MoveCaretTo(Doc, B.Pos.Par, B.Pos.Offset + B.Length, 0, 0);
  ScrollCaretIntoView(Doc, ScrollHalfWay);
  // The view stays where the scroll to B left it while the caret returns to the end of A. The two
  // PopFlag calls then undo this flag and the painting flag, in reverse order.
  Doc.PushFlag(mfNoScrollToCaret);
  MoveCaretTo(Doc, A.Pos.Par, A.Pos.Offset + A.Length, 0, 0);
  Doc.PopFlag();
  Doc.PopFlag();
  // Together with a non-empty selection, this tells the later calls that the selection is a
  // repetition and not something the user marked.
  Doc.RepetitionShown = 1;
  if (OverusedWordsHooks().UpdateUI) OverusedWordsHooks().UpdateUI();
  RepaintDocument(Doc);
}

}  // namespace

// Trims apostrophes from both ends of the text and moves Span along with it: "'hello'" at offset 5
// with length 7 becomes offset 6 with length 5. Text of nothing but apostrophes gives an empty
// string and length 0. The offsets are counted after the quotes are normalized, so this relies on
// one character per document position.
std::string OverusedWordText(TDoc& Doc, TTextSpan& Span, std::int32_t Lang) {
  std::string text;
  GetSpanText8(Doc, Span, text);
  if (Lang) text = NormalizeQuotes(text, Lang);
  std::size_t front = 0;
  while (front < text.size() && text[front] == '\'') ++front;
  std::size_t back = text.size();
  while (back > front && text[back - 1] == '\'') --back;
  Span.Pos.Offset += static_cast<std::int32_t>(front);
  Span.Length = static_cast<std::int32_t>(back - front);
  return text.substr(front, back - front);
}

// Digits only: "1984" is a numeral, while "3.5", "-3" and an empty text are not.
bool IsNumeralText(const std::string& Text) {
  if (Text.empty()) return false;
  for (char c : Text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Equal words count under any setting; flag 1 adds related forms and flag 2 adds both homophone
// lists. TRepetitionTest skips this call when neither flag is set, so a new flag here must also go
// into its mask.
bool IsRepetition(const std::string& Word1, const std::string& Word2, std::int32_t Lang,
                  const TOverusedWords_LangData& Data) {
  if (Data.SameWord(Word1, Word2)) return true;
  const std::uint8_t flags = Options.OverusedWords.Flags;
  if ((flags & 1) && AreRelatedWords(Word1, Word2, Lang)) return true;
  if ((flags & 2) && (InSameWordGroup(Data, Word1, Word2, Data.HomophoneIndex) ||
                      InSameWordGroup(Data, Word1, Word2, Data.CustomHomophoneIndex)))
    return true;
  return false;
}

// Grows both phrases in step, first backward and then forward, by one neighbouring word each for
// as long as the two new words repeat one another. In "the big dog saw the big dog", a match on
// "dog" becomes "the big dog" twice. Returns whether either length changed in the end, so growth
// that was wholly taken back counts as none.
bool ExtendRepeatedPhrase(TDoc& Doc, TTextSpan& Span1, std::string& Text1, TTextSpan& Span2, std::string& Text2,
                          std::int32_t Lang, const TOverusedWords_LangData& Data) {
  struct TState {
    TTextSpan S1, S2;
    std::string T1, T2;
  };
  const TTextSpan start1 = Span1, start2 = Span2;
  for (bool before : {true, false}) {
    // The phrases as they were before the current run of weak words. Growing back from "rooms"
    // over "3" saves "rooms"; if "in" then matches as well, the run is forgotten and "in 3 rooms"
    // stays, otherwise "rooms" is restored below.
    std::optional<TState> weakRun;
    for (;;) {
      TNeighbour n1, n2;
      if (!neighbourWord(Doc, Span1, before, n1) || !neighbourWord(Doc, Span2, before, n2)) break;
      if (Span1.Pos.Par == Span2.Pos.Par) {
        // The phrases may not grow into one another.
        if (before && Span1.Pos.Offset + Span1.Length >= n2.Span.Pos.Offset) break;
        // Relies on Span1 lying before Span2, as FindRepetition passes them. In "very very" the
        // word after the first phrase ends at 9 and the second phrase starts at 5, so growth
        // stops.
        if (!before && n1.Span.Pos.Offset + n1.Span.Length >= Span2.Pos.Offset) break;
      }
      if (!IsRepetition(n1.Text, n2.Text, Lang, Data)) break;
      const bool weak = IsNumeralText(n1.Text) || Data.IsIgnoredPair(n1.Text, n2.Text);
      if (!weak) weakRun.reset();
      else if (!weakRun) weakRun = TState{Span1, Span2, Text1, Text2};
      if (before) {
        // The length is extended before the start moves, since it needs the old start: a phrase at
        // 10 of length 3 with a neighbour at 6 becomes length 7 at 6.
        Span1.Length += Span1.Pos.Offset - n1.Span.Pos.Offset;
        Span1.Pos = n1.Span.Pos;
        Text1 = n1.Text + n1.Separator + Text1;
        Span2.Length += Span2.Pos.Offset - n2.Span.Pos.Offset;
        Span2.Pos = n2.Span.Pos;
        Text2 = n2.Text + n2.Separator + Text2;
      } else {
        Span1.Length = n1.Span.Pos.Offset + n1.Span.Length - Span1.Pos.Offset;
        Text1 = Text1 + n1.Separator + n1.Text;
        Span2.Length = n2.Span.Pos.Offset + n2.Span.Length - Span2.Pos.Offset;
        Text2 = Text2 + n2.Separator + n2.Text;
      }
    }
    // No phrase starts or ends with a number or an ignored pair.
    if (weakRun) {
      Span1 = weakRun->S1;
      Span2 = weakRun->S2;
      Text1 = weakRun->T1;
      Text2 = weakRun->T2;
    }
  }
  return Span1.Length != start1.Length || Span2.Length != start2.Length;
}

namespace {

// The words after a position, as the repetition search walks them: each
// word is compared with the next MinDistance words, so every word is read
// again for each of the words before it. The steps are kept while the search
// runs (the document does not change meanwhile).
class TWordSteps {
 public:
  // One remembered step from a position. Next.Par is -1 when there was no way forward, so that
  // failure is remembered too.
  struct TStep {
    TTextPos Next;      // where the next word starts
    TTextSpan Word;     // the word there (quotes trimmed), Length 0 when none
    std::string Text;   // its text for Lang
    bool End = false;   // the position is at the range's end: no step
    std::string Key;    // the collation key of Text, made at its first comparison
    bool Keyed = false;
  };
  // The limit leaves room for several windows of words: a distance of 10 allows 144 steps before
  // the store is emptied.
  TWordSteps(TDoc& Doc, const TFragment& Range, std::int32_t Limit)
      : doc_(Doc), range_(Range), limit_(static_cast<std::size_t>(Limit) * 8 + 64) {}

  // The step from Pos for language Lang; nullptr when NextWordStart does not move on.
  TStep* From(const TTextPos& Pos, std::int32_t Lang) {
    // Paragraph in the high half, offset in the low half. The casts through 32 unsigned bits keep
    // a negative offset from spilling into the paragraph.
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Pos.Par)) << 32) |
                              static_cast<std::uint32_t>(Pos.Offset);
    // Text and Key belong to one language, so a change of language drops them all. Emptying the
    // store also ends the life of the steps handed out before, so a caller must be done with a
    // step when it asks for the next.
    if (lang_ != Lang || steps_.size() > limit_) {
      steps_.clear();
      lang_ = Lang;
    }
    auto known = steps_.find(key);
    if (known != steps_.end()) return known->second.Next.Par < 0 ? nullptr : &known->second;
    TStep step;
    if (atRangeEnd(doc_, Pos, range_)) {
      step.End = true;
    } else {
      NextWordStart(doc_, Pos, step.Next);
      if (CompareTextPos(step.Next, Pos) <= 0) {
        step.Next.Par = -1;
      } else {
        GetWordAt(doc_, step.Next, step.Word);
        if (step.Word.Length > 0) step.Text = OverusedWordText(doc_, step.Word, Lang);
      }
    }
    // An unordered_map does not move its elements when it grows, so the pointer holds until the
    // store is cleared.
    TStep& kept = steps_.emplace(key, std::move(step)).first->second;
    return kept.Next.Par < 0 ? nullptr : &kept;
  }

 private:
  TDoc& doc_;
  const TFragment& range_;
  std::size_t limit_;
  std::int32_t lang_ = 0;
  std::unordered_map<std::uint64_t, TStep> steps_;
};

// The comparisons of one search: the same pairs of words meet again and again,
// so each word's collation key and each pair's ignored state is asked for
// once. Equal keys are what SameWord answers; the inflected forms and
// homophones are asked for only when they are switched on.
class TRepetitionTest {
 public:
  // The collation key of a word under Data's language.
  const std::string& Key(const TOverusedWords_LangData& Data, const std::string& Text) {
    use(Data);
    // Emptied before the lookup and not after it, so the returned reference is good until the next
    // call that clears the map.
    if (keys_.size() > maxKept) keys_.clear();
    auto known = keys_.find(Text);
    if (known == keys_.end()) known = keys_.emplace(Text, Data.WordKey(Text)).first;
    return known->second;
  }
  bool IsRepetition(const TOverusedWords_LangData& Data, std::int32_t Lang, const std::string& Text1,
                    const std::string& Key1, const std::string& Text2, const std::string& Key2) {
    if (Key1 == Key2) return true;
    // With both flags off, only equal keys can match, and the slower test is not needed.
    if ((Options.OverusedWords.Flags & 3) == 0) return false;
    return ::IsRepetition(Text1, Text2, Lang, Data);
  }
  bool IsIgnoredPair(const TOverusedWords_LangData& Data, const std::string& Text1, const std::string& Text2) {
    use(Data);
    if (ignored_.size() > maxKept) ignored_.clear();
    std::string pair = Text1;
    // The NUL keeps "ab" with "c" apart from "a" with "bc".
    pair += '\0';
    pair += Text2;
    auto known = ignored_.find(pair);
    if (known == ignored_.end()) known = ignored_.emplace(std::move(pair), Data.IsIgnoredPair(Text1, Text2)).first;
    return known->second;
  }

 private:
  static constexpr std::size_t maxKept = 1 << 16;
  // Both maps hold answers for one language's data, told apart by its address. The answers are not
  // refreshed, so the ignored pairs must not change while a search runs.
  void use(const TOverusedWords_LangData& Data) {
    if (data_ == &Data) return;
    data_ = &Data;
    keys_.clear();
    ignored_.clear();
  }
  const TOverusedWords_LangData* data_ = nullptr;
  std::unordered_map<std::string, std::string> keys_;
  std::unordered_map<std::string, bool> ignored_;
};

}  // namespace

// Goes from word to word in the wanted direction, but compares each word with the MinDistance
// words after it either way, so the first phrase shown is the earlier one. The first pair that
// repeats and is not ignored is grown, shown and ends the search.
bool FindRepetition(TDoc& Doc, bool Backward) {
  leaveHeaderFooter(Doc);
  const std::int32_t minDistance = Options.OverusedWords.MinDistance;
  // Stays on for the whole walk and is cleared after the loop. The loop is left by break alone; a
  // return inside it would leave the flag set.
  Doc.NavigateMainAndNotes = 1;
  TTextPos pos;
  if (Backward && Doc.RepetitionShown && !Doc.Selection->IsEmpty()) {
    // The caret stands at the end of the shown phrase. Starting there, a phrase of several words
    // would be searched again from its own inside.
    pos = Doc.Selection->GetItem(0)->StartPos;
  } else {
    pos = Doc.Caret;
    TTextSpan w;
    GetWordAt(Doc, pos, w);
    if (w.Length > 0) {
      // Backward starts at the word's start, so the first step reaches the word before. Forward
      // from inside a word skips it: with a word at 4 of length 5 and the caret at 6, the search
      // starts at 10, or at the paragraph mark if that comes first. A caret exactly at the start
      // keeps the word.
      if (Backward) pos = w.Pos;
      else if (!TextPosEqual(pos, w.Pos))
        MakeTextPos(w.Pos.Par, std::min(w.Pos.Offset + w.Length + 1, parLength(Doc, w.Pos.Par) - 1), pos);
    }
  }
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  TWordSteps steps(Doc, range, minDistance);
  TRepetitionTest test;
  bool found = false;
  for (;;) {
    TTextSpan first;
    if (Backward) {
      if (pos.Par <= range.StartPos.Par && pos.Offset <= 0) break;
      TTextPos p;
      PrevWordStart(Doc, pos, p);
      if (CompareTextPos(p, pos) >= 0) break;
      pos = p;
      GetWordAt(Doc, pos, first);
    } else {
      // Forward reads the word here before stepping on, so the starting word is tested too. The
      // position has already moved when the checks below skip a word, which keeps the loop going
      // forward.
      GetWordAt(Doc, pos, first);
      if (atRangeEnd(Doc, pos, range)) break;
      TTextPos p;
      NextWordStart(Doc, pos, p);
      if (CompareTextPos(p, pos) <= 0) break;
      pos = p;
    }
    if (first.Length <= 0) continue;
    const std::int32_t langAt = GetLanguageAt(Doc, first.Pos.Par, first.Pos.Offset + 1);
    if (langAt == NoLanguage) continue;
    std::string text1 = OverusedWordText(Doc, first, langAt);
    if (text1.empty() || IsNumeralText(text1)) continue;
    const TOverusedWords_LangData& data = GetOverusedWordsData(langAt);
    // A copy, because the calls of Key for the following words may empty the map.
    const std::string key1 = test.Key(data, text1);
    TTextPos q{first.Pos.Par, first.Pos.Offset + first.Length, 0, 0};
    for (std::int32_t words = 0; words < minDistance && !found;) {
      TWordSteps::TStep* step = steps.From(q, langAt);
      if (!step || step->End) break;
      q = step->Next;
      // A step without a word, or with apostrophes only, does not use up any of the distance.
      if (step->Word.Length <= 0) continue;
      ++words;
      TTextSpan second = step->Word;
      const std::string& text2 = step->Text;
      if (text2.empty()) continue;
      if (!step->Keyed) {
        step->Key = test.Key(data, text2);
        step->Keyed = true;
      }
      if (!test.IsRepetition(data, langAt, text1, key1, text2, step->Key) || test.IsIgnoredPair(data, text1, text2))
        continue;
      // Growing works on copies: if the grown pair turns out to be ignored, the first word and the
      // remembered step must be unchanged for the next comparisons.
      TTextSpan s1 = first, s2 = second;
      std::string t1 = text1, t2 = text2;
      const bool grew = ExtendRepeatedPhrase(Doc, s1, t1, s2, t2, langAt, data);
      // The single words were checked above, so only a grown phrase needs a second look: the
      // phrase pair may be ignored although its words are not.
      if (!grew || !data.IsIgnoredPair(t1, t2)) {
        showPhrases(Doc, s1, s2);
        found = true;
      }
    }
    if (found) break;
  }
  Doc.NavigateMainAndNotes = 0;
  if (!found) tellNothingFound("No word repetitions.");
  return found;
}

// The statistics work on the selection, so the fragment is selected for the count and the user's
// selection is put back afterwards. The flag limits the work to words.
std::int32_t CountFragmentWords(TDoc& Doc, const TFragment& Fragment) {
  TCompoundFragment* saved = AllocCompoundFragment();
  saved->Assign(*Doc.Selection);
  Doc.Selection->SetFragment(Fragment.StartPos.Par, Fragment.StartPos.Offset, Fragment.EndPos.Par,
                             Fragment.EndPos.Offset);
  Doc.PushFlag(mfStatisticsWordsOnly);
  TDocStatistics stats;
  ComputeStatistics(Doc, false, stats);
  Doc.PopFlag();
  Doc.Selection->Assign(*saved);
  ReleaseCompoundFragment(saved);
  return stats.WordCount;
}

// Tests one sentence after another from the caret. A find leaves its sentence selected, and the
// next search starts beyond it.
bool FindOverlongSentence(TDoc& Doc, bool Backward) {
  const std::int32_t sentSize = Options.OverusedWords.SentSize;
  TTextPos pos = HasSelection(Doc) ? Doc.Selection->GetItem(0)->StartPos : Doc.Caret;
  TFragment sentence;
  GetSentenceAt(Doc, pos, sentence);
  pos = Doc.Caret;
  // Leaves the current sentence out when something is selected, when going backward or when the
  // caret is past its start. Forward with the caret exactly at the start and no selection, that
  // sentence is tested first.
  if (!IsFragmentEmpty(sentence) &&
      (HasSelection(Doc) || Backward || CompareTextPos(sentence.StartPos, Doc.Caret) < 0)) {
    if (Backward) {
      pos = sentence.StartPos;
      if (pos.Offset > 0) --pos.Offset;
    } else {
      pos = sentence.EndPos;
      ++pos.Offset;
    }
  }
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  for (;;) {
    if (Backward) {
      // A sentence at the start of a paragraph leaves the offset at -1 or 0; both lead to the end
      // of the paragraph before, or end the search in the first one.
      if (pos.Offset < 1) {
        if (pos.Par <= range.StartPos.Par) break;
        MakeTextPos(pos.Par - 1, parLength(Doc, pos.Par - 1), pos);
      }
    } else if (pos.Offset >= parLength(Doc, pos.Par) - 1) {
      if (pos.Par >= range.EndPos.Par) break;
      MakeTextPos(pos.Par + 1, 0, pos);
    }
    GetSentenceAt(Doc, pos, sentence);
    if (Backward) {
      // A sentence that starts after the position was already passed, so it is treated as none.
      if (CompareTextPos(sentence.StartPos, pos) > 0) sentence = ZeroFragment;
      // The position moves in both cases, by one character or past the whole sentence; without
      // that the loop would not end.
      if (IsFragmentEmpty(sentence)) --pos.Offset;
      else MakeTextPos(sentence.StartPos.Par, sentence.StartPos.Offset - 1, pos);
    } else {
      if (CompareTextPos(sentence.EndPos, pos) < 0) sentence = ZeroFragment;
      if (IsFragmentEmpty(sentence)) ++pos.Offset;
      else MakeTextPos(sentence.EndPos.Par, sentence.EndPos.Offset + 1, pos);
    }
    if (IsFragmentEmpty(sentence)) continue;
    const std::int32_t words = CountFragmentWords(Doc, sentence);
    // The limit itself counts as overlong: with 30 set, 30 words are reported and 29 are not.
    if (words < sentSize) continue;
    SetSelection(Doc, sentence.StartPos.Par, sentence.StartPos.Offset, sentence.EndPos.Par, sentence.EndPos.Offset,
                 ssNoUIUpdate);
    UpdateCurrentFormat(Doc);
    Doc.PushFlag(mfPaintingSuspended);
    // Scrolling to the end first and then to the start tries to show the whole sentence; the last
    // move sets the caret without scrolling again.
    MoveCaretTo(Doc, sentence.EndPos.Par, sentence.EndPos.Offset, 0, 0);
    ScrollCaretIntoView(Doc, ScrollNearTop);
    MoveCaretTo(Doc, sentence.StartPos.Par, sentence.StartPos.Offset, 0, 0);
    ScrollCaretIntoView(Doc, ScrollRoomAbove);
    Doc.PushFlag(mfNoScrollToCaret);
    MoveCaretTo(Doc, sentence.StartPos.Par, sentence.StartPos.Offset, 0, 0);
    Doc.PopFlag();
    Doc.PopFlag();
    TOverusedWordsHooks& h = OverusedWordsHooks();
    if (h.UpdateUI) h.UpdateUI();
    RepaintDocument(Doc);
    if (h.StatusMessage) h.StatusMessage(2, "Words in sentence: " + std::to_string(words));
    return true;
  }
  tellNothingFound("No overlong sentences.");
  return false;
}

// For a shown repetition, the language of its first phrase, read one position past the start as in
// the search; otherwise that of the current character format.
std::int32_t OverusedCurrentLanguage(TDoc& Doc) {
  if (Doc.RepetitionShown && !Doc.Selection->IsEmpty()) {
    const TTextPos& p = Doc.Selection->GetItem(0)->StartPos;
    return GetLanguageAt(Doc, p.Par, p.Offset + 1);
  }
  return Doc.CurrentCharFormat.Language;
}

void AlwaysIgnoreShownRepetition(TDoc& Doc) {
  if (!Doc.RepetitionShown || Doc.Selection->IsEmpty()) return;
  std::string first, last;
  GetFragmentText8(Doc, *Doc.Selection->GetItem(0), first);
  GetFragmentText8(Doc, *Doc.Selection->GetItem(Doc.Selection->GetCount() - 1), last);
  TOverusedWords_LangData& data = GetOverusedWordsData(OverusedCurrentLanguage(Doc));
  // The pair is kept as "first,last" in the text of the document, for example "the big dog,the big
  // dog", and is added only if the list does not have it yet.
  const std::string pair = first + "," + last;
  std::int32_t at = 0;
  if (!data.IgnoredPairs.Find(pair, at)) data.IgnoredPairs.Add(pair);
  CollapseSelection(Doc, 0);
}
