#pragma once
// Documents built through the model for the RTF writer's tests, and saving
// them to memory or to a file (the quiet message box and loading are the
// reader tests').
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "files/SaveDriver.h"
#include "tests/files/rtf/RtfTestSupport.h"
#include "tests/support/TestSupport.h"

namespace rtftest {

// The content of one paragraph, item by item.
class TContent {
 public:
  TContent& Text(const std::string& S) {
    Mem.AppendString(S);
    return *this;
  }
  TContent& Rec(std::uint8_t Code, std::int32_t Value) {
    AppendContentRecord(Mem, Code, Value);
    return *this;
  }
  TContent& Special(std::int32_t Kind) { return Rec(ccSpecialChar, Kind); }
  TContent& Mark() { return Special(scParagraphMark); }
  TMemory Mem;
};

// A hidden document whose stories are filled paragraph by paragraph (in
// story order) and which has the built-in Normal style.
class TBuiltDoc {
 public:
  TBuiltDoc() {
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) ReleasePar(doc.GetPar(i));
    doc.Pars->Clear();
    for (int s = 0; s < StoryCount; ++s) doc.StoryParCounts[s] = 0;
    GetStyleManager()->AddNormalStyle(*doc.Styles);
    doc.Props.Created = doc.Props.LastModified = 0;
  }

  std::int32_t Add(const TContent& Content, std::int32_t Story = StoryMain, const TParFormat* Format = nullptr) {
    TPar* p = AllocPar(&doc, &doc.Refs);
    p->Content.AppendMemory(Content.Mem);
    p->SetParFormat(Format ? *Format : DefaultParFormat);
    p->RebuildCharText();
    p->Index = doc.GetParCount();
    doc.Pars->Add(p);
    ++doc.StoryParCounts[Story];
    doc.SetFlag(mfSectionBoundsStale, true);
    return p->Index;
  }
  std::int32_t Add(const std::string& Text, std::int32_t Story = StoryMain) {
    return Add(TContent().Text(Text).Mark(), Story);
  }

  // A paragraph of a note or a header or footer story between the marks of its field.
  std::int32_t AddStoryText(const std::string& Text, std::int32_t Story, std::int32_t FieldId) {
    return Add(TContent().Rec(ccFieldStart, FieldId).Text(Text).Mark().Rec(ccFieldEnd, FieldId), Story);
  }

  TField* AddField(std::uint8_t Kind, std::int32_t& Id) {
    auto* f = new TField(Kind);
    fields.emplace_back(f);
    Id = doc.Refs.Add(f);
    return f;
  }

  TFragment MainRange() {
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    TFragment r;
    r.EndPos.Par = last;
    r.EndPos.Offset = doc.GetPar(last)->GetLength();
    return r;
  }

  TDoc doc{true};

 private:
  std::vector<std::unique_ptr<TField>> fields;
};

// The output is one group whose braces all pair up.
inline ::testing::AssertionResult IsOneGroup(const std::string& Rtf) {
  int depth = 0;
  for (std::size_t i = 0; i < Rtf.size(); ++i) {
    if (Rtf[i] == '\\') {
      ++i;
    } else if (Rtf[i] == '{') {
      ++depth;
    } else if (Rtf[i] == '}') {
      if (--depth < 0 || (depth == 0 && i + 1 != Rtf.size()))
        return ::testing::AssertionFailure() << "the group closes at byte " << i << " of " << Rtf.size();
    }
  }
  if (depth != 0) return ::testing::AssertionFailure() << depth << " groups stay open";
  return ::testing::AssertionSuccess();
}

// The test's environment: a quiet message box, no progress, the default
// LoadSave options.
class RtfWriterFixture : public ::testing::Test {
 protected:
  TQuietHost host;
  TMessageBoxHost* previous = nullptr;
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
  }
  void TearDown() override { SetMessageBoxHost(previous); }

  // Interchange text (memory targets escape every high byte).
  static std::string SaveToMemory(TBuiltDoc& B, std::int32_t Flags = 0, const TFragment* Range = nullptr) {
    TMemory m;
    TDocSavingOptions o;
    o.ToMemory = 1;
    o.Target = &m;
    o.Format = dfRtf;
    o.Flags = Flags;
    o.Range = Range ? *Range : B.MainRange();
    EXPECT_EQ(SaveDocument(B.doc, o), 0);
    EXPECT_TRUE(IsOneGroup(std::string(m.View())));
    return std::string(m.View());
  }

  // Native text (files of the compact option write high bytes raw).
  static std::string SaveToFile(TBuiltDoc& B, const std::string& Name) {
    const auto dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    TDocSavingOptions o;
    o.Format = dfRtf;
    o.Range = B.MainRange();
    B.doc.FileName = (dir / Name).string();
    EXPECT_EQ(SaveDocument(B.doc, o), 0);
    const std::string rtf = testsupport::ReadFile(B.doc.FileName);
    EXPECT_TRUE(IsOneGroup(rtf));
    return rtf;
  }

  // What follows the body's opening "\pard\plain\f0\fs24", without the final brace.
  static std::string Body(const std::string& Rtf) {
    const std::size_t fet = Rtf.find("\\fet");
    const std::string start = "\\pard\\plain\\f0\\fs24";
    std::size_t at = Rtf.find(start, fet);
    if (fet == std::string::npos || at == std::string::npos) return "<no body>";
    at += start.size();
    if (Rtf.compare(at, 2, "\r\n") == 0) at += 2;
    return Rtf.substr(at, Rtf.size() - at - 1);
  }
};

}  // namespace rtftest
