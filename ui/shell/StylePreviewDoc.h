#pragma once
// TStylePreviewDoc: the hidden working document behind the style box's
// preview. It borrows the active document's style list, holds one line (the
// style's name) in the style's resolved character format and, when the
// style's paragraph format carries a list, in that list, so the preview shows
// the label as the document would. The style list goes back on destruction.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/GdiTypes.h"

class TDoc;
class TLine;
class TStyle;

class TStylePreviewDoc {
 public:
  TStylePreviewDoc(TDoc& Active, const TStyle& Style, const std::string& Label);
  ~TStylePreviewDoc();
  TStylePreviewDoc(const TStylePreviewDoc&) = delete;
  TStylePreviewDoc& operator=(const TStylePreviewDoc&) = delete;

  TDoc& Doc() const { return *Working; }
  // The laid-out first line; nil when the label could not be typed.
  TLine* FirstLine() const;
  // The line's width from the box's left edge to the end of its text (the
  // label included) and its height, in pixels.
  SIZE LineSize() const;
  // Paints the first line with its left edge at X and its top at Y.
  void Paint(HDC DC, std::int32_t X, std::int32_t Y) const;

 private:
  std::unique_ptr<TDoc> Working;
  void* OwnStyles = nullptr;  // the working document's own style list while it borrows
};
