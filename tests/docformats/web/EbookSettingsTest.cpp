// The e-book dialogs' checks and the metadata records they keep.
#include <gtest/gtest.h>

#include "formats/ebook/EbookSettings.h"

TEST(EbookSettings, PublicationDates) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"2012", true},     {u"2012-07", true},     {u"2012-07-31", true}, {u"2012-02-31", true},
      {u"2012-13", false}, {u"12-07-31", false},   {u"2012-00", false},   {u"0000", false},
      {u"2012-7-1", false}, {u"2012/07/31", false}, {u"20a2", false},     {u"2012-07-32", false},
  };
  for (const auto& [date, valid] : cases) EXPECT_EQ(IsValidEbookDate(date), valid) << std::string(date, date + 10);
}

TEST(EbookSettings, MarginTexts) {
  const std::pair<const char*, bool> cases[] = {{"0.5", true}, {"1,5", true},  {"0", true},   {"12", true},
                                                {"-1", false}, {"", false},    {"abc", false}, {"1.2.3", false},
                                                {".", false},  {" 2 ", true}};
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidMarginText(text), valid) << text;
  EXPECT_EQ(StoredMarginText("1,5"), "1.5");
}

TEST(EbookSettings, MetadataRecordsRoundTripAndSkipUnknownTags) {
  TSaveDocAsEbook_Options o;
  o.Title = u"T\u00E9tre";
  o.Publisher = u"Pub";
  o.Rights = u"All";
  o.Date = u"2012";
  std::vector<std::uint8_t> data = EncodeEbookRecords(o);
  // TTL, PBL, RHT, DAT: 4 records of 7 bytes and their texts.
  EXPECT_EQ(data.size(), 4u * 7 + 2u * (5 + 3 + 3 + 4));
  EXPECT_EQ(std::string(data.begin(), data.begin() + 3), "TTL");
  // A record of a tag we do not know is skipped by its length.
  const std::uint8_t unknown[] = {'X', 'Y', 'Z', 2, 0, 0, 0, 'q', 0};
  data.insert(data.begin() + 17, std::begin(unknown), std::end(unknown));
  TSaveDocAsEbook_Options back;
  DecodeEbookRecords(data, back);
  EXPECT_EQ(back.Title, o.Title);
  EXPECT_EQ(back.Publisher, u"Pub");
  EXPECT_EQ(back.Date, u"2012");
  // The previous book lends only its publisher and rights.
  TSaveDocAsEbook_Options next;
  DecodeEbookRecords(data, next, true);
  EXPECT_TRUE(next.Title.empty());
  EXPECT_TRUE(next.Date.empty());
  EXPECT_EQ(next.Publisher, u"Pub");
  EXPECT_EQ(next.Rights, u"All");
  // A damaged length ends the records without reading past the data.
  data[5] = 0x7F;
  TSaveDocAsEbook_Options damaged;
  DecodeEbookRecords(data, damaged);
}
