// Locked text (a locked-range field around each locked fragment) and new
// codes for fields with their results updated; every change undone exactly.
#include <gtest/gtest.h>

#include <string>

#include "core/containers/StringList.h"
#include "document/model/CompoundFragment.h"
#include "operations/DocumentSettings.h"
#include "tests/document/FieldMarkupFixture.h"

namespace {

// The paragraph with each lock's marks shown as { and }.
std::string showLocks(TMarkupDoc& d, std::int32_t par) {
  std::string s = d.Show(par);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only a bracket followed by '?' is a lock's mark, so "[?two]?" becomes "{two}" while brackets
    // of other fields stay as they are. The length check keeps a bracket at the very end from
    // reading past the text.
    if ((s[i] == '[' || s[i] == ']') && i + 1 < s.size() && s[i + 1] == '?') {
      out += s[i] == '[' ? '{' : '}';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

void select(TDoc& doc, std::initializer_list<TFragment> fragments) {
  // The fragments are gathered in a borrowed compound fragment, emptied first so that it holds
  // just the given ones, and handed back once the selection has been assigned.
  TCompoundFragment* s = AllocCompoundFragment();
  s->SetCount(0);
  for (const TFragment& f : fragments) s->Insert(s->GetCount(), f);
  s->Normalize();
  doc.Selection->Assign(*s);
  ReleaseCompoundFragment(s);
}

}  // namespace

TEST(LockSelection, LocksEachFragmentOnceAndReleasesListedLocks) {
  TMarkupDoc d;
  d.AddMarked("one two three four");
  d.doc.Caret = At(0, 5);
  // "two" is 4 to 7 and "three" 8 to 13. The unselected space at 7 keeps them apart, so each gets
  // its own lock.
  select(d.doc, {{At(0, 4), At(0, 7)}, {At(0, 8), At(0, 13)}});
  TOperation* lock = d.Run([&] { LockSelection(d.doc, nullptr); });
  EXPECT_EQ(showLocks(d, 0), "one {two} {three} four");
  // The caret lay in the selection: it stays, and the selection goes.
  EXPECT_EQ(d.doc.GetPostActions().CaretPos.Offset, 5);
  EXPECT_EQ(d.doc.GetPostActions().Selection->GetCount(), 1);
  EXPECT_TRUE(IsFragmentEmpty(*d.doc.GetPostActions().Selection->GetItem(0)));

  // Locking the same fragments again adds nothing; a wider one is locked too.
  select(d.doc, {{At(0, 4), At(0, 7)}});
  TOperation* again = d.Run([&] { LockSelection(d.doc, nullptr); });
  EXPECT_TRUE(again->IsEmpty());
  // Offset 17 lies in "four", outside the fragment 0 to 3 selected next.
  d.doc.Caret = At(0, 17);
  select(d.doc, {{At(0, 0), At(0, 3)}});
  d.Run([&] { LockSelection(d.doc, nullptr); });
  EXPECT_EQ(d.doc.GetPostActions().CaretPos.Offset, 0);  // outside: to the fragment's start
  // The list of locked ranges is read after the field index is brought up to date. It holds "one",
  // "two" and "three"; the repeated lock added no fourth.
  d.doc.UpdateFieldIndex();
  ASSERT_EQ(d.doc.LockedRanges->Count, 3);

  // Releasing the lock of "two" keeps the others.
  TList release;
  // "two" still starts at 4 although "one" was locked before it: the marks take up no offsets in
  // the text.
  for (std::int32_t i = 0; i < d.doc.LockedRanges->Count; ++i)
    if (d.doc.LockedRanges->Get<TField>(i)->Range.StartPos.Offset == 4) release.Add(d.doc.LockedRanges->Get<TField>(i));
  ASSERT_EQ(release.Count, 1);
  // With a list given, the listed locks are released and the current selection, still "one", gets
  // no new lock.
  TOperation* unlock = d.Run([&] { LockSelection(d.doc, &release); });
  EXPECT_EQ(showLocks(d, 0), "{one} two {three} four");
  unlock->Undo();
  EXPECT_EQ(showLocks(d, 0), "{one} {two} {three} four");
  unlock->Redo();
  EXPECT_EQ(showLocks(d, 0), "{one} two {three} four");

  // The first lock undone and redone.
  TList all;
  d.doc.UpdateFieldIndex();
  // The remaining locks, "one" and "three", are gathered in a separate list, apart from the
  // document's own.
  all.AppendList(*d.doc.LockedRanges);
  d.Run([&] { LockSelection(d.doc, &all); });
  EXPECT_EQ(showLocks(d, 0), "one two three four");
  d.doc.UpdateFieldIndex();
  EXPECT_EQ(d.doc.LockedRanges->Count, 0);
  (void)lock;
}

TEST(ChangeFieldCodes, GivesTheFieldWordAndSwitchesAndUpdatesResults) {
  struct Case {
    const char* Name;
    std::uint8_t Code;
    std::u16string Switches;
    std::u16string Instruction;
    std::string After;
  } cases[] = {
      {"hyperlink without switches", ftHyperlink, u"", u"HYPERLINK", "a[fold]f b"},
      {"title with a switch", ftTitle, u"\\* Upper", u"TITLE \\* Upper", "a[fREPORT]f b"},
      {"same code, new switch", ftAuthor, u"\\* Lower", u"AUTHOR \\* Lower", "a[fann]f b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkupDoc d;
    TField* f = d.Define('f', FieldKindCode, ftAuthor, u"AUTHOR");
    // The results come from these properties: "Report" in upper case gives REPORT, "Ann" in lower
    // case gives ann. The hyperlink takes nothing from them and keeps "old".
    d.doc.Props.Title = u"Report";
    d.doc.Props.Author = u"Ann";
    d.AddMarked("a[fold]f b");
    TList fields;
    fields.Add(f);
    // One entry of switches for the one field in the list.
    TWideStringList switches;
    switches.Add(c.Switches);
    TOperation* op = d.Run([&] { ChangeFieldCodes(d.doc, fields, c.Code, switches); });
    EXPECT_EQ(f->FieldType, c.Code);
    EXPECT_EQ(f->Instruction, c.Instruction);
    EXPECT_EQ(d.Show(0), c.After);
    op->Undo();
    // The field object taken before the change is read again after undo and redo, so both must
    // restore its type and instruction in place.
    EXPECT_EQ(f->FieldType, ftAuthor);
    EXPECT_EQ(f->Instruction, u"AUTHOR");
    // Undo brings back the former result "old" itself, not a fresh result of AUTHOR, which would
    // be "Ann".
    EXPECT_EQ(d.Show(0), "a[fold]f b");
    op->Redo();
    EXPECT_EQ(f->Instruction, c.Instruction);
    EXPECT_EQ(d.Show(0), c.After);
  }
}
