// Word completion keys of the document window: taking the highlighted
// suggestion and moving the highlight of the pop-up list.
#include "ui/docwindow/WordCompletion.h"

#include <algorithm>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "operations/Insertion.h"
#include "operations/WritingStatistics.h"
#include "platform/WinTypes.h"
#include "platform/nls/CodePages.h"
#include "ui/docwindow/DocFormHooks.h"

TWordCompletion& WordCompletion() {
  static TWordCompletion hooks;
  return hooks;
}

namespace {

// The 8-bit code of a character in the program's code page; 0 for one it cannot carry.
std::uint8_t ansiCode(char16_t C) {
  if (C < 128) return static_cast<std::uint8_t>(C);
  bool lost = false;
  const std::string s = WideToAnsi(std::u16string_view(&C, 1), CP_ACP, &lost);
  return s.size() == 1 && !lost ? static_cast<std::uint8_t>(s[0]) : 0;
}

bool in(std::uint8_t C, int A, int B) { return C >= A && C <= B; }

// The characters that end a word.
bool isWordSeparator(char16_t Char) {
  const std::uint8_t c = ansiCode(Char);
  return in(c, 2, 15) || c == 17 || in(c, 19, 21) || in(c, 32, 37) || in(c, 40, 47) || in(c, 58, 64) ||
         in(c, 91, 95) || in(c, 123, 126) || c == 128 || c == 130 || c == 132 || c == 133 || c == 147 ||
         c == 148 || c == 153 || c == 169 || c == 171 || c == 174 || c == 187;
}

// The characters after which AutoCorrect looks at the word before them,
// with the single and double quotes.
bool isSeparatorOrQuote(char16_t Char) {
  const std::uint8_t c = ansiCode(Char);
  return isWordSeparator(Char) || c == 39 || c == 96 || c == 145 || c == 146;
}

}  // namespace

bool WordCompletionShown(TDoc& Doc) {
  const TWordCompletion& w = WordCompletion();
  return w.Shown && w.Shown(Doc);
}

bool WordCompletionKey(TDoc& Doc, std::uint32_t Key, bool NoModifier) {
  if (!WordCompletionShown(Doc)) return false;
  if (Key == VK_RETURN) {
    TakeWordCompletion(Doc);
    return true;
  }
  const TWordCompletion& w = WordCompletion();
  if (!NoModifier || !w.ListState || !w.Highlight) return false;
  if (Key != VK_PRIOR && Key != VK_NEXT && Key != VK_HOME && Key != VK_END && Key != VK_UP && Key != VK_DOWN)
    return false;
  std::int32_t index = 0, count = 0, perPage = 1;
  w.ListState(index, count, perPage);
  if (count <= 0) return true;
  switch (Key) {
    case VK_PRIOR: index = std::max(0, index - perPage + 1); break;
    case VK_NEXT: index = std::min(count - 1, index + perPage - 1); break;
    case VK_HOME: index = 0; break;
    case VK_END: index = count - 1; break;
    // Up and Down go round the list's ends.
    case VK_UP: index = index <= 0 ? count - 1 : index - 1; break;
    case VK_DOWN: index = index >= count - 1 ? 0 : index + 1; break;
  }
  w.Highlight(index);
  return true;
}

void TakeWordCompletion(TDoc& Doc) {
  const TWordCompletion& w = WordCompletion();
  auto& hooks = DocFormHooks();
  TWordCompletionPick pick;
  if (w.Take && w.Take(Doc, pick) && !pick.Text.empty() && pick.WordStart.Par == Doc.Caret.Par &&
      pick.WordStart.Offset <= Doc.Caret.Offset) {
    // The suggestion replaces the word from its start to the caret, in the format at the caret.
    MoveCaretTo(Doc, Doc.Caret.Par, Doc.Caret.Offset, 0, Doc.Caret.Line);
    TMemory text;
    text.SetSize(static_cast<std::int32_t>(pick.Text.size() * 2));
    for (std::size_t i = 0; i < pick.Text.size(); ++i) {
      static_cast<std::uint8_t*>(text.Data)[2 * i] = static_cast<std::uint8_t>(pick.Text[i] & 0xFF);
      static_cast<std::uint8_t*>(text.Data)[2 * i + 1] = static_cast<std::uint8_t>(pick.Text[i] >> 8);
    }
    TTextPos start = pick.WordStart, end = Doc.Caret;
    std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
    Doc.PerformOperation(okReplaceRange, {&start, &end, &text, &flags});
    if (w.CollectWord)
      w.CollectWord(Doc, TFragment{TTextPos{Doc.Caret.Par, pick.WordStart.Offset, 0, 0},
                                   TTextPos{Doc.Caret.Par, Doc.Caret.Offset, 0, 0}});
    // What the user did not type counts as typed: the suggestion after its last word separator.
    AccumulateEditingTime(Doc);
    std::size_t typed = pick.Text.size();
    for (std::size_t i = pick.Text.size(); i-- > 0;)
      if (isWordSeparator(pick.Text[i])) {
        typed = pick.Text.size() - i;
        break;
      }
    Doc.Keystrokes += static_cast<std::int32_t>(typed);
    // AutoCorrect looks at the first word the suggestion ends.
    if ((Options.Autocorrect.Flags & 0x1) && GetOperationWorker(okAutoCorrectKey)) {
      const TTextPos caret = Doc.Caret;
      for (std::int32_t offset = pick.WordStart.Offset; offset < caret.Offset; ++offset) {
        const char16_t c = GetCharAt(Doc, caret.Par, offset);
        const std::uint8_t code = ansiCode(c);
        if (code == 0 || !isSeparatorOrQuote(c)) continue;
        TTextPos after{caret.Par, offset + 1, 0, 0};
        std::uint8_t ch = code;
        Doc.PerformOperation(okAutoCorrectKey, {&ch, &after});
        // The caret goes back where it was (AutoCorrect may have shortened the paragraph).
        TTextPos back = caret;
        back.Offset = std::min(back.Offset, Doc.GetPar(back.Par)->GetLength() - 1);
        PlaceCaret(Doc, back, 0);
        break;
      }
    }
    if (hooks.PlaySoundEvent) hooks.PlaySoundEvent(2200);
  }
  if (hooks.HideTransientPopups) hooks.HideTransientPopups();
  else if (w.Hide) w.Hide();
}
