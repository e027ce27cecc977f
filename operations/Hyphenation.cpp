// The hyphenation settings worker and the manual hyphenation pass.
#include "operations/Hyphenation.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/layout/Layout.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"

namespace {

// Compares all four values first, so asking for the settings already in force adds no step to the
// operation; a null argument changes nothing either.
void setHyphenationWorker(TDoc& Doc, TOperationArgs& Args) {
  const auto* settings = static_cast<const THyphenationSettings*>(Args.Arg(0));
  if (!settings) return;
  const THyphenationSettings& now = Doc.Hyphenation;
  if (now.Auto == settings->Auto && now.Capitals == settings->Capitals && now.Zone == settings->Zone &&
      now.ConsecutiveLimit == settings->ConsecutiveLimit)
    return;
  auto* step = new TChangeHyphOptionsOperation(&Doc);
  step->Hyphenation = *settings;
  RunStep(Doc, step);
  // New settings move nothing, so the operation ends with the selection and caret it found.
  TPostActions& pa = Doc.GetPostActions();
  pa.Selection->Assign(*Doc.Selection);
  pa.CaretPos = Doc.Caret;
}

// Spelling as you type stays off for the pass and comes back on every way out.
class TSpellingPaused {
 public:
  // When the host gives no flags, paused_ stays false and the destructor writes nothing back.
  TSpellingPaused() {
    if (GetMessageBoxHost().GetSpellcheckFlags(flags_)) {
      paused_ = true;
      GetMessageBoxHost().SetSpellcheckFlags(flags_ & ~SpellAsYouTypeFlag);
    }
  }
  ~TSpellingPaused() {
    if (paused_) GetMessageBoxHost().SetSpellcheckFlags(flags_);
  }
  TSpellingPaused(const TSpellingPaused&) = delete;
  TSpellingPaused& operator=(const TSpellingPaused&) = delete;

 private:
  std::uint32_t flags_ = 0;
  bool paused_ = false;
};

// FormatUnset is nonzero too, so it is ruled out by name: an unset attribute does not exclude the
// paragraph.
bool noHyphenation(const TDoc& Doc, std::int32_t Par) {
  const std::int32_t v = Doc.GetPar(Par)->ParFormat().NoHyphenation;
  return v != 0 && v != FormatUnset;
}

// An offset outside the paragraph answers false, so callers may scan a word's range without
// checking its bounds.
bool isOptionalHyphen(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const TPar* p = Doc.GetPar(Par);
  return Offset >= 0 && Offset < p->GetLength() && p->CharText().Data[Offset] == scOptionalHyphen;
}

// One paragraph from From to To; false when the user cancelled.
bool hyphenatePar(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To) {
  const THyphenationHooks& hooks = HyphenationHooks();
  std::int32_t offset = From;
  // The length is read again each round because the deletions and insertions below change it; To
  // is moved along with them for the same reason.
  while (offset < std::min(To, Doc.GetPar(Par)->GetLength())) {
    TLineEndWord word;
    // A failed query or an empty line ends this paragraph only: the result is still true, and the
    // pass goes on with the next one.
    if (!hooks.QueryLineEndWord(Doc, Par, offset, word) || word.LineLength <= 0) break;
    const std::int32_t S = word.LineStart, E = S + word.LineLength, W = word.WordStart;
    if (word.Hit) {
      if (!word.Positions.empty() && W < E) {
        SetSelection(Doc, Par, E - 1, Par, E, 0);
      } else {
        SetSelection(Doc, Par, W, Par, W + word.WordLength, 0);
      }
      // Counts the word's letters that stand before this line, leaving out optional hyphens. With
      // W = 10, S = 14 and an optional hyphen at 12, lineStart is 4 - 1 = 3.
      std::int32_t lineStart = 0;
      if (W < S) {
        lineStart = S - W;
        for (std::int32_t i = W; i < S; ++i)
          if (isOptionalHyphen(Doc, Par, i)) --lineStart;
      }
      // Only hyphens on this line or later are gathered, and they are deleted after the dialog
      // returns, so cancelling leaves the word as it was.
      std::vector<std::int32_t> hyphens;
      for (std::int32_t i = std::max(W, S); i < W + word.WordLength; ++i)
        if (isOptionalHyphen(Doc, Par, i)) hyphens.push_back(i);
      Doc.Caret = TTextPos{Par, Doc.Selection->GetItem(0)->EndPos.Offset, 0, 0};
      if (Doc.Form) ScrollCaretIntoView(Doc, 0);
      std::int32_t chosen = -1;
      if (!hooks.ShowManualHyphenationDialog(word.Text, word.Language, word.Positions,
                                             word.WordLength - word.Split, lineStart, chosen))
        return false;
      // Last to first, so the offsets still to be deleted stay valid: with hyphens at 12 and 15,
      // deleting 12 first would move the other to 14. This also happens when no position is
      // chosen.
      for (auto it = hyphens.rbegin(); it != hyphens.rend(); ++it) {
        TTextPos start{Par, *it, 0, 0}, end{Par, *it + 1, 0, 0};
        std::uint16_t flags = 0;
        Doc.PerformOperation(okDeleteText, {nullptr, &start, &end, &flags});
        --To;
      }
      if (chosen >= 0) {
        // The chosen position counts letters, so optional hyphens left in the word before this
        // line push the offset on. With W = 10, chosen = 4 and one at 12, at goes from 14 to 15.
        std::int32_t at = W + chosen;
        for (std::int32_t i = W; i < W + chosen && i < Doc.GetPar(Par)->GetLength(); ++i)
          if (isOptionalHyphen(Doc, Par, i)) ++at;
        // okInputText is given no position, so the empty selection and the caret have to mark the
        // place first.
        SetSelection(Doc, Par, at, Par, at, 0);
        Doc.Caret = TTextPos{Par, at, 0, 0};
        TMemory hyphen;
        // 31 is the character code that plain-text insertion turns into scOptionalHyphen.
        hyphen.AppendByte(31);
        std::uint16_t flags = 0;
        Doc.PerformOperation(okInputText, {&hyphen, &flags});
        ++To;
      }
    }
    // Always forward, even when the query answers for a line before the offset.
    offset = std::max(offset + 1, S + word.LineLength + 1);
  }
  return true;
}

}  // namespace

THyphenationHooks& HyphenationHooks() {
  static THyphenationHooks hooks;
  return hooks;
}

void HyphenateManually(TDoc& Doc, const THyphenationSettings& Settings) {
  const THyphenationHooks& hooks = HyphenationHooks();
  // Checked before anything else, so the settings stay unchanged when the pass cannot run.
  if (!hooks.QueryLineEndWord || !hooks.ShowManualHyphenationDialog) {
    ShowInformation("Manual hyphenation is not available: no hyphenation dictionary is installed.");
    return;
  }
  TSpellingPaused paused;
  THyphenationSettings settings = Settings;
  Doc.PerformOperation(okHyphenation, {&settings});
  TCompoundFragment target;
  if (HasSelection(Doc)) {
    // A copy, because hyphenatePar replaces the document's selection for each word it shows.
    target.Assign(*Doc.Selection);
  } else {
    TFragment story;
    GetCaretStoryRange(Doc, story);
    target.SetFragment(story.StartPos.Par, story.StartPos.Offset, story.EndPos.Par, story.EndPos.Offset);
  }
  std::int32_t skipped = 0;
  bool cancelled = false;
  for (std::int32_t f = 0; f < target.GetCount() && !cancelled; ++f) {
    const TFragment fragment = *target.GetItem(f);
    for (std::int32_t p = fragment.StartPos.Par; p <= fragment.EndPos.Par && p < Doc.GetParCount(); ++p) {
      if (noHyphenation(Doc, p)) {
        ++skipped;
        continue;
      }
      const std::int32_t from = p == fragment.StartPos.Par ? fragment.StartPos.Offset : 0;
      const std::int32_t to = p == fragment.EndPos.Par ? fragment.EndPos.Offset : Doc.GetPar(p)->GetLength();
      if (!hyphenatePar(Doc, p, from, to)) {
        cancelled = true;
        break;
      }
    }
  }
  // Comes before the cancel check, since words changed before the user cancelled stay changed and
  // need laying out too.
  if (Doc.Form) {
    RelayoutDocument(Doc);
    PlaceCaret(Doc, Doc.Caret, 0);
  }
  if (cancelled) return;
  if (skipped == 0) {
    ShowInformation("Hyphenation is complete.");
  } else {
    ShowInformation(FormatMessage(
        "Hyphenation is complete.\r\rQuillora skipped over %d paragraph(s) which had the \"Do not hyphenate\" "
        "attribute set. If you now want to hyphenate these paragraphs either automatically or manually, you must "
        "first toggle the \"Do not hyphenate\" attribute off for these paragraphs (\"Format | Paragraph...\" dialog, "
        "\"Line and Page Breaks\" tab).",
        skipped));
  }
}

void InstallLineEndQuery() {
  HyphenationHooks().QueryLineEndWord = [](TDoc& Doc, std::int32_t Par, std::int32_t Offset, TLineEndWord& Word) {
    TLineEndQuery q;
    if (!QueryLineEndWord(Doc, Par, Offset, q)) return false;
    Word = TLineEndWord{};
    Word.LineStart = q.LineStart;
    Word.LineLength = q.LineLength;
    Word.Hit = q.Hit;
    // Without a hit only the line's start and length are filled in, which is all hyphenatePar
    // needs to move on to the next line.
    if (!q.Hit) return true;
    Word.WordStart = q.WordStart;
    Word.WordLength = q.WordLength;
    Word.Text = q.Text;
    Word.Language = q.Language;
    Word.Positions = q.Positions;
    // hyphenatePar takes Split off WordLength again to get the last position allowed: a word of 11
    // with Fit 4 gives Split 7, and 11 - 7 = 4.
    Word.Split = q.WordLength - q.Fit;
    return true;
  };
}

void RegisterHyphenationWorker() { SetOperationWorker(okHyphenation, setHyphenationWorker); }
