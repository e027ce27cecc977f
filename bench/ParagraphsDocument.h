#pragma once
// The benchmarks' document of numbered paragraphs of ordinary prose (two
// sentences of about 40 words each), typed in one operation and left
// without pending actions.
#include <string>

#include "core/containers/Memory.h"
#include "document/model/Doc.h"
#include "operations/Insertion.h"

namespace bench {

inline void FillParagraphs(TDoc& Doc, int Pars) {
  Doc.InitNewDocument();
  std::string text;
  const std::string words =
      "The committee met again on Tuesday to discuss the budget for the coming year and the plans for the new "
      "library wing, which the town has wanted for a long time and which now seems within reach at last.";
  for (int i = 0; i < Pars; ++i) {
    if (i) text += '\r';
    text += "Paragraph " + std::to_string(i) + ". " + words + " " + words;
  }
  TMemory m;
  m.AppendString(text);
  Doc.BeginOperation(nullptr);
  InsertPlainText(Doc, m, TTextPos{}, 0);
  Doc.EndOperation();
  Doc.PostActions[0].Reset();
  Doc.PostActions[1].Reset();
}

}  // namespace bench
