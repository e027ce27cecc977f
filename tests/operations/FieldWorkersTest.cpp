// Until the field workers are written, the kinds that need them fail clearly
// and leave the document as it was.
#include <gtest/gtest.h>

#include <string>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "operations/Fields.h"
#include "tests/operations/EditTestSupport.h"

using namespace edittest;

TEST(FieldWorkers, KindsThatNeedMissingRoutinesChangeNothing) {
  InstallFieldWorkers();
  SetOperationWorker(okRemoveTableOfContents, [](TDoc&, TOperationArgs&) {});
  TDoc doc(false);
  Fill(doc, {"one", "two"});
  doc.ViewMode = vmDraft;
  const std::int32_t flagDepth = doc.FlagStack->Count;
  const std::vector<std::string> before = Snapshot(doc);
  std::u16string instruction = u"INDEX";
  EXPECT_THROW(doc.PerformOperation(okIndex, {&instruction}), EOperationUnavailable);
  EXPECT_THROW(doc.PerformOperation(okRemoveTableOfContents, {}), EOperationUnavailable);
  EXPECT_EQ(doc.ViewMode, vmDraft);
  EXPECT_EQ(doc.FlagStack->Count, flagDepth);
  EXPECT_EQ(doc.History->Count, 0);
  EXPECT_EQ(Snapshot(doc), before);
  SetOperationWorker(okRemoveTableOfContents, nullptr);
  FieldWorkers() = TFieldWorkers{};
}
