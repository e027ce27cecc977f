#pragma once
// How far the documents the user sees have changed, for views that keep
// something built from a document (the Control Board's pages) and want to
// know cheaply whether it still holds. DocumentChangeCount grows by one with
// every refresh after an operation, undo or redo of a document that is not
// hidden, recorded or not. TDocStamp takes one document's place in that
// count with its history stamps, its caret and its selection.
#include <cstdint>
#include <vector>

#include "document/model/TextPos.h"

class TDoc;
class TObject;

std::uint32_t DocumentChangeCount();
// Counts one change; TDoc::RefreshAfterOperation calls it.
void CountDocumentChange(const TDoc& Doc);

class TDocStamp {
 public:
  // Remembers where Doc is now.
  void Take(const TDoc& Doc);
  // True when Doc is the document taken, nothing changed any shown document
  // since and its history is where it was: its text and formats are as they
  // were.
  bool SameContent(const TDoc& Doc) const;
  // SameContent, and the caret, the selection and the edited header or
  // footer are where they were.
  bool Same(const TDoc& Doc) const;
  void Clear() { doc_ = nullptr; }

 private:
  const TDoc* doc_ = nullptr;
  std::int32_t serial_ = 0;
  std::uint32_t changes_ = 0;
  std::int32_t lastOperation_ = 0, nextRedo_ = 0;
  TTextPos caret_{};
  std::vector<TFragment> selection_;
  const TObject* editedHeaderFooter_ = nullptr;
  std::int32_t editedPage_ = 0;
};
