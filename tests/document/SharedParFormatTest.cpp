// Paragraph formats held once for the paragraphs whose formats are equal:
// sharing, copy on write, and the records freed with their last paragraph.
#include "document/model/SharedParFormat.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/model/Par.h"

namespace {

// Paragraphs from the pool, given back at the end of the test.
class SharedParFormatTest : public ::testing::Test {
 protected:
  ~SharedParFormatTest() override {
    for (TPar* p : pars) ReleasePar(p);
  }
  TPar* make(const TParFormat& format) {
    TPar* p = AllocPar(nullptr);
    p->SetParFormat(format);
    pars.push_back(p);
    return p;
  }
  static bool shared(const TPar* a, const TPar* b) { return &a->ParFormat() == &b->ParFormat(); }

  std::vector<TPar*> pars;
};

TParFormat indented(std::int32_t left) {
  TParFormat f = DefaultParFormat;
  f.LeftIndent = left;
  return f;
}

TEST_F(SharedParFormatTest, EqualFormatsAreOneRecordAndAChangeIsTheChangedParagraphsOwn) {
  const std::int32_t before = SharedParFormatCount();
  TPar* a = make(indented(720));
  TPar* b = make(indented(720));
  TPar* plain = make(DefaultParFormat);
  EXPECT_TRUE(shared(a, b));
  EXPECT_EQ(SharedParFormatCount(), before + 1);
  // A default paragraph, new or assigned the default format, holds the default record.
  TPar* fresh = AllocPar(nullptr);
  pars.push_back(fresh);
  EXPECT_TRUE(shared(plain, fresh));

  b->EditParFormat().LeftIndent = 1440;
  EXPECT_FALSE(shared(a, b));
  EXPECT_EQ(a->ParFormat().LeftIndent, 720);
  EXPECT_EQ(b->ParFormat().LeftIndent, 1440);
  // A change of the default paragraph leaves the default record as it was.
  fresh->EditParFormat().Alignment = 1;
  EXPECT_EQ(plain->ParFormat().Alignment, DefaultParFormat.Alignment);
  TPar* next = AllocPar(nullptr);
  pars.push_back(next);
  EXPECT_EQ(next->ParFormat().Alignment, DefaultParFormat.Alignment);

  // Changed back and shared again, it joins the record it left.
  b->EditParFormat().LeftIndent = 720;
  b->ShareParFormat();
  EXPECT_TRUE(shared(a, b));
  EXPECT_EQ(SharedParFormatCount(), before + 1);
}

TEST_F(SharedParFormatTest, FormatsThatDifferInAnyOneFieldAreNeverShared) {
  const TParFormat base = indented(360);
  TPar* first = make(base);
  for (int field = 0; field < ParFormatFieldCount; ++field) {
    for (const std::int32_t delta : {1, -1}) {
      TParFormat other = base;
      other.Field(field) += delta;
      TPar* p = make(other);
      EXPECT_FALSE(shared(first, p)) << "field " << field;
      EXPECT_TRUE(ParFormatsEqual(p->ParFormat(), other)) << "field " << field;
    }
    // Unset differs from every value.
    TParFormat unset = base;
    unset.Field(field) = FormatUnset;
    EXPECT_FALSE(shared(first, make(unset))) << "field " << field;
  }
  EXPECT_TRUE(ParFormatsEqual(first->ParFormat(), base));
}

TEST_F(SharedParFormatTest, ARecordGoesWithItsLastParagraph) {
  const std::int32_t before = SharedParFormatCount();
  TPar* a = make(indented(11));
  TPar* b = make(indented(11));
  TPar* c = make(indented(22));
  EXPECT_EQ(SharedParFormatCount(), before + 2);
  // Given back to the pool, a paragraph lets go of its format; one that
  // comes out again has the default one.
  ReleasePar(c);
  pars.pop_back();
  EXPECT_EQ(SharedParFormatCount(), before + 1);
  TPar* again = AllocPar(nullptr);
  pars.push_back(again);
  EXPECT_TRUE(ParFormatsEqual(again->ParFormat(), DefaultParFormat));
  // A whole format assigned over the last holder of a record.
  a->SetParFormat(DefaultParFormat);
  EXPECT_EQ(SharedParFormatCount(), before + 1);
  b->SetParFormat(indented(33));
  EXPECT_EQ(SharedParFormatCount(), before + 1);
  EXPECT_EQ(b->ParFormat().LeftIndent, 33);
  // A paragraph's own record, assigned its own format, is shared.
  b->EditParFormat().LeftIndent = 44;
  b->SetParFormat(b->ParFormat());
  EXPECT_EQ(b->ParFormat().LeftIndent, 44);
  c = make(indented(44));
  EXPECT_TRUE(shared(b, c));
  EXPECT_EQ(SharedParFormatCount(), before + 1);
}

}  // namespace
