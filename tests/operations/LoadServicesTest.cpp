// Shape properties read back through the load driver.
#include <gtest/gtest.h>

#include <string>

#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "operations/LoadServices.h"

namespace {

class ShapePropertiesFromRtf : public ::testing::Test {
 protected:
  // The services are shared by the whole program, so they are reset after each test. The first
  // test needs this: its first LoadFromRtf must still find no load service, whichever test ran
  // before it.
  void TearDown() override { DocServices() = TDocServices{}; }
};

TEST_F(ShapePropertiesFromRtf, SavedPropertiesReadBack) {
  TDocObjFormatParams saved;
  saved.SetProp(spFillColor, 0x00FF00);
  saved.SetProp(spPctHR, 500);
  saved.SetProp(spAlignHR, 1);
  std::string text;
  saved.SaveToRtf(text);

  TDocObjFormatParams read;
  read.LoadFromRtf(text);  // no load service yet: nothing changes
  EXPECT_TRUE(read.Props.empty());

  InstallDocumentLoadServices();
  read.LoadFromRtf(text);
  EXPECT_EQ(read.GetProp(spFillColor), 0x00FF00);
  EXPECT_EQ(read.GetProp(spPctHR), 500);
  EXPECT_EQ(read.GetProp(spAlignHR), 1);
}

TEST_F(ShapePropertiesFromRtf, TextThatGivesNoPictureChangesNothing) {
  InstallDocumentLoadServices();
  // In turn: empty text, closing braces without a group, groups left open, and a binary length far
  // beyond the text that follows. The 250 set beforehand shows that a failed read keeps existing
  // properties.
  for (const char* text : {"", "}}}plain{", "{\\sp{\\sn", "\\bin99999999 x"}) {
    TDocObjFormatParams params;
    params.SetProp(spPctHR, 250);
    params.LoadFromRtf(text);
    EXPECT_EQ(params.GetProp(spPctHR), 250) << text;
  }
}

}  // namespace
