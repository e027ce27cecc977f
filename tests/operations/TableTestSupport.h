#pragma once
// What the table tests check after every table change: the document lays
// out, and normalising each of its tables again changes nothing and records
// nothing, so the change left its tables consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "operations/TableRows.h"

namespace tabletest {

inline ::testing::AssertionResult TablesSettled(TDoc& doc) {
  PaginateIfNeeded(doc);
  const std::string laidOut = DumpDocument(doc, true);
  const std::int32_t index = doc.HistoryIndex;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    if (!IsParInTable(doc, p)) continue;
    TFragment table;
    GetTableRange(doc, p, table);
    doc.BeginOperation(nullptr);
    const bool deleted = NormalizeTable(doc, table.StartPos.Par);
    doc.EndOperation();
    if (deleted) return ::testing::AssertionFailure() << "normalising the table at " << p << " deleted rows";
    p = std::max(p, table.EndPos.Par);
  }
  if (doc.HistoryIndex != index) return ::testing::AssertionFailure() << "normalising recorded a change";
  const std::string normalised = DumpDocument(doc, true);
  if (normalised != laidOut)
    return ::testing::AssertionFailure() << "normalising changed the document:\n" << laidOut << "\nbecame\n" << normalised;
  return ::testing::AssertionSuccess();
}

}  // namespace tabletest
