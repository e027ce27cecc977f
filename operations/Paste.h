#pragma once
// Paste: outside content (the clipboard, a file, RTF in memory, one symbol)
// is loaded into a hidden source document first and then moved into the
// target: its main text as prepared content inserted at the caret or over
// the selection, its styles, sections, fields and pictures into the target.
#include <cstdint>
#include <string>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;

// What is pasted (TPasteData.Kind).
constexpr std::uint8_t pkClipboard = 0, pkClipHistory = 1, pkFile = 2, pkRtf = 3, pkSymbol = 4;
// Paste modes: the ordinary paste, plain text in the formatting at the caret.
constexpr std::int32_t pmPaste = 3360, pmPasteAsEnvironment = 3380;
// TPasteData.Flags: an exact paste; dragged text that was not whole words.
constexpr std::uint8_t pfExact = 0x01, pfPartialWords = 0x02;

struct TPasteData {
  std::uint8_t Kind = pkClipboard;
  std::int32_t Mode = pmPaste;
  std::uint8_t Flags = 0;
  std::int32_t Format = 0;  // clipboard format to paste; 0 chooses one
  std::string FileName;      // pkFile
  std::int32_t FileFormat = 7;  // pkFile: the format to open it as (7 detects it)
  TMemory Data;                 // pkRtf
  std::int32_t SymbolCode = 0;  // pkSymbol
  std::string SymbolFont;       // pkSymbol: empty for the typing font
  std::uint8_t SymbolEntry = 0; // pkSymbol: 1 an 8-bit character of the keyboard's code page
};

// Where a paste of the clipboard (Kind pkClipboard) or of a clipboard
// history item (pkClipHistory) reads its content: the shell's clipboard
// manager, which answers for the clipboard, a dropped data object or the
// history item being pasted. Unset: the platform clipboard is read directly
// and history items cannot be pasted.
struct TPasteClipboard {
  // Opens the content; false when it cannot be had (the paste does nothing).
  bool (*Open)(std::uint8_t Kind) = nullptr;
  void (*Close)() = nullptr;
  // The format to paste: Asked (0 chooses one), Plain asks for text; 0 when
  // nothing can be pasted.
  std::int32_t (*ChooseFormat)(std::int32_t Asked, bool Plain) = nullptr;
  // The bytes of Format, else of the first fallback format that gives data
  // (Format changed); text is cut at its terminating zero. False when none.
  bool (*Read)(std::int32_t& Format, std::string& Bytes) = nullptr;
  // The content is marked as not made of whole words.
  bool (*PartialWords)() = nullptr;
  // The clipboard says its content was copied as a column block.
  bool (*ColumnBlock)() = nullptr;
  // The HTML that came with the content (empty: none); read after ChooseFormat.
  std::string (*HtmlText)() = nullptr;
  // The paste is over (also after a failure): what was read for it, such as
  // the address that links were made absolute against, is forgotten.
  void (*Done)() = nullptr;
};
TPasteClipboard& PasteClipboard();

// Worker of okPaste.
void Paste(TDoc& Doc, TPasteData& Data);
// Worker of okInsertSymbol: one character in a font.
void InsertSymbol(TDoc& Doc, std::int32_t Code, const std::string& FontName, std::uint8_t Entry);
// Inserts a document or picture file at the caret as one paste operation.
void InsertFile(TDoc& Doc, const std::string& FileName, std::int32_t FileFormat);
// Appends the first ParCount paragraphs of Source's main text (and the
// unterminated paragraph after them) to Content as prepared content for
// Target, moving the styles, sections, fields, table rows, lists and
// pictures they use into Target. A plain-text source gives its text as
// UTF-16 plain text (CR LF between paragraphs) instead.
void InsertDocument(TDoc& Target, TDoc& Source, std::int32_t ParCount, TMemory& Content);
// While a clip of the clip library goes in without Ctrl: the pasted Range
// blends with the paragraph and character formats that were current at the
// paste point (Source is the clip's document). Nothing otherwise.
void AdjustPastedClipFormat(TDoc& Doc, TDoc& Source, const TFragment& Range, const TParFormat& ParFormat,
                            const TCharFormat& CharFormat);
