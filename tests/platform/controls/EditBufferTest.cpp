// The edit text's line index against a plain count of line starts, under
// random insertions and deletions (the pending step must never be lost).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/controls/EditBuffer.h"

namespace {

// Puts the same 4000 random edits into a TEditBuffer and a plain string and compares length, line
// starts and line lookup after each one. PlainStarts rescans the whole string every time, so it
// shares no state with the index it checks. The second test pins down where a line's text ends for
// CR LF, a lone LF and a lone CR.
std::vector<int> PlainStarts(const std::u16string& s) {
  std::vector<int> starts{0};
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == u'\n') starts.push_back(static_cast<int>(i) + 1);
  return starts;
}

TEST(EditBuffer, LineIndexFollowsRandomEdits) {
  // A fixed seed repeats the same edits in each run, so a failing step number can be reproduced.
  std::mt19937 rng(7);
  TEditBuffer b;
  std::u16string model;
  const std::u16string pieces[] = {u"a", u"\r\n", u"xy\nz", u"\n\n", u"long line text", u"\u0416"};
  for (int step = 0; step < 4000; ++step) {
    const int len = static_cast<int>(model.size());
    if (len > 0 && rng() % 3 == 0) {
      int pos = static_cast<int>(rng() % static_cast<unsigned>(len));
      int count = static_cast<int>(rng() % 6);
      count = std::min(count, len - pos);
      b.Delete(pos, count);
      model.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(count));
    } else {
      int pos = len ? static_cast<int>(rng() % static_cast<unsigned>(len + 1)) : 0;
      const std::u16string& p = pieces[rng() % 6];
      b.Insert(pos, p);
      model.insert(static_cast<std::size_t>(pos), p);
    }
    ASSERT_EQ(b.Length(), static_cast<int>(model.size()));
    const std::vector<int> starts = PlainStarts(model);
    ASSERT_EQ(b.LineCount(), static_cast<int>(starts.size())) << "step " << step;
    for (int l = 0; l < b.LineCount(); ++l) ASSERT_EQ(b.LineStart(l), starts[static_cast<std::size_t>(l)]) << step;
    int probe = len ? static_cast<int>(rng() % static_cast<unsigned>(model.size() + 1)) : 0;
    // The first start beyond probe, less one, is its line: with starts 0 and 3, probe 3 gives 2 -
    // 1 = 1.
    int expected = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), probe) - starts.begin()) - 1;
    ASSERT_EQ(b.LineOf(probe), expected);
  }
  EXPECT_EQ(b.Text(), model);
}

TEST(EditBuffer, LineEndsLeaveTheBreakOut) {
  TEditBuffer b;
  // Lines start at 0, 5 and 9; their text ends at 3, 8 and 15.
  b.SetText(u"one\r\ntwo\nthree\r");
  EXPECT_EQ(b.LineCount(), 3);
  EXPECT_EQ(b.Range(b.LineStart(0), b.LineEnd(0) - b.LineStart(0)), u"one");
  EXPECT_EQ(b.Range(b.LineStart(1), b.LineEnd(1) - b.LineStart(1)), u"two");
  EXPECT_EQ(b.Range(b.LineStart(2), b.LineEnd(2) - b.LineStart(2)), u"three\r") << "a lone CR is text";
}

}  // namespace
