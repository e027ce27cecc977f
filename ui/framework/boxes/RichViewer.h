#pragma once
// TRichViewer: a read-only, word-wrapped text with inline "^" markup (bold,
// italic, underline, strike-out, a few fixed colours, line breaks), laid out
// into lines when the text is set or the viewer resized, and painted line by
// line through the shared off-screen surface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/controls/GraphicControls.h"

// "^" followed by one of the codes "dbiusARBGCFp" changes the text state;
// followed by anything else, the pair is dropped.
struct TRichTextState {
  std::int32_t Bold = 0, Italic = 0, Underline = 0, StrikeOut = 0;
  std::int32_t ColorCode = 5;  // 5 the viewer's TextColor, 6-10 the fixed colours
  bool operator==(const TRichTextState&) const = default;
};

class TRichViewer;

class TMessageLine : public TObject {
 public:
  TRichViewer* Viewer = nullptr;
  TRichTextState StartState;
  std::int32_t Start = 0;   // offset of its first character in Text
  std::int32_t Length = 0;  // characters covered, markup included

  void LayOut(std::int32_t From);
};

class TRichViewer : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TRichViewer(TComponent* AOwner);

  bool LaidOut = false;
  bool StateDirty = false;
  std::string Text;
  TRichTextState DefaultState;
  std::int32_t Margin = 0;
  TColor TextColor = static_cast<TColor>(0x80000008);
  TColor BackgroundColor = clWindow;
  std::int32_t FontSize = 8;
  std::int32_t LineHeight = 0;
  std::vector<std::unique_ptr<TMessageLine>> Lines;

  void SetText(const std::string& S);
  void ApplyState();
  // Lines × LineHeight + 2 × Margin.
  std::int32_t TextHeight() const { return static_cast<std::int32_t>(Lines.size()) * LineHeight + 2 * Margin; }
  void Paint() override;
  // The colour of a colour code.
  TColor ColourOf(std::int32_t Code) const;
  // The state every viewer lays out and paints with (main thread only).
  static TRichTextState& CurrentState();

  // Width of Text[From, From + Count) in the current state.
  std::int32_t Measure(const char* Chars, std::int32_t Count);

 protected:
  void Dispatch(TMessage& Message) override;
};
