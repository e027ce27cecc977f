#pragma once
// The one-line editor of a list level's number text. The text mixes literal
// characters with number tokens (U+0000-U+0008, the numbers of levels 1-9),
// which an edit box cannot show, so the text is kept as pieces, one per
// character (a character beyond U+FFFF is one piece of two units), and each
// token is painted as the number it stands for on its level's colour. Tokens
// are never typed: the list dialog inserts them; the editor moves, deletes
// and paints them. Typed characters and input-method commits arrive as UTF-16.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/controls/GraphicControls.h"

class TWinControlTrap;

// The pieces and the caret, without a window.
class TLevelTextPieces {
 public:
  // The level text's limit, in UTF-16 units.
  static constexpr std::int32_t MaxUnits = 255;
  std::vector<std::u16string> Pieces;
  // Pieces before the caret.
  std::int32_t Caret = 0;

  std::int32_t Count() const { return static_cast<std::int32_t>(Pieces.size()); }
  std::int32_t Units() const;
  std::u16string Text() const;
  // Splits Text into pieces; the caret before its first token Own (at 0 without one).
  void Load(std::u16string_view Text, char16_t Own);
  // Each answers false when nothing could be done (the editor beeps).
  bool Backspace();
  bool Delete();
  bool Home();
  bool End();
  bool Left();
  bool Right();
  // One character (one unit, or a surrogate pair) at the caret.
  bool Insert(std::u16string_view Char);
  // Text up to its first character below 32, as far as the limit allows;
  // false when nothing went in.
  bool Paste(std::u16string_view Text);
  // Puts the token at the caret, moving it when the text has it already.
  void PutToken(char16_t Token);
};

class TLevelTextEdit : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TLevelTextEdit(TComponent* AOwner);

  TLevelTextPieces Text;
  std::int32_t FirstVisible = 0;
  // Displayed widths of the pieces (after Layout).
  std::vector<std::int32_t> Widths;
  // How a token is shown: its background colour and its number text.
  std::function<void(char16_t Token, std::uint32_t& Color, std::u16string& Shown)> OnGetToken;
  // After every edit of the pieces.
  std::function<void()> OnTextChange;

  // Measures the pieces, scrolls so that the caret is visible (starting at
  // FirstVisibleWish), repaints and places the caret.
  void Layout(std::int32_t FirstVisibleWish);
  std::int32_t VisibleCount() const;
  // The piece boundary nearest a client x.
  std::int32_t HitTest(std::int32_t X) const;
  // Keys and characters as the window gets them; false when refused (beep).
  bool HandleKey(WORD Key, TShiftState Shift);
  void TypeUnit(char16_t Unit);
  void PasteClipboard();

  void Paint() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // A wide window: characters come in as UTF-16.
  void CreateWindowHandle(const TCreateParams& Params) override;
  void HandleMessage(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  ~TLevelTextEdit() override;
  void Dispatch(TMessage& Message) override;

 private:
  std::unique_ptr<TWinControlTrap> Trap;
  char16_t pendingHigh_ = 0;
  bool focused_ = false;
  std::u16string shown(std::int32_t Index) const;
  void placeCaret();
  void edited();
};
