#pragma once
// The command manager's flag word, as code below the command system reads it.
// The command manager owns the word and sets its bits; until it runs, it is 0.
#include <cstdint>

inline std::uint32_t CommandManagerFlags = 0;

// The clipboard changed since the paste commands last read it (the main
// window's clipboard-viewer message sets it; 1 at start, so the first test reads it).
constexpr std::uint32_t cmfClipboardChanged = 0x01;
// A browse command (Previous, Next) runs: what it steps through reports no
// "nothing found".
constexpr std::uint32_t cmfBrowsing = 0x04;
// Select the pasted text (set for a drop that asks for it).
constexpr std::uint32_t cmfSelectPasted = 0x02;
// Keeps EncodeFolderPath from encoding paths on the portable drive (passed on
// with SetKeepPortablePaths).
constexpr std::uint32_t cmfKeepPortablePaths = 0x1000;
// A cancellable long operation runs (a search pumping messages): Escape asks
// it to stop, the timers wait and the document windows take no keys.
constexpr std::uint32_t cmfLongOperation = 0x00008000;
// Escape asked a long operation (find and replace, the overused-words
// analysis) to stop; cleared by the operation.
constexpr std::uint32_t cmfCancelRequested = 0x00010000;
// Makes the options writer set bit 0x200000 of the "Internal" Flags.
constexpr std::uint32_t cmfMarkInternalFlags = 0x40000;
// Set while a selection is copied into the clipboard history or for a drag and
// drop; the saves made meanwhile set CopyingSelection of their options.
constexpr std::uint32_t cmfCopyingSelection = 0x2000;
// Set while a selection is saved as a file (Save Selection As, the clip
// library); the save sets SavingSelection of its options.
constexpr std::uint32_t cmfSavingSelection = 0x4000;
// Set while the Spotlight Settings dialog is open: painting holds the
// spotlight off meanwhile.
constexpr std::uint32_t cmfSpotlightSettingsOpen = 0x00080000;
// Set while a Format Palette item is applied to the selection.
constexpr std::uint32_t cmfApplyingPaletteItem = 0x00020000;
// Set by the Sections page while it runs the page settings dialog on one
// section: "Apply to" offers only "This section", and the question about
// continuous sequences of sections is not asked.
constexpr std::uint32_t cmfSingleSection = 0x400;
constexpr std::uint32_t cmfSkipSequence = 0x800;

// The table-selection kind the command manager holds while one of the two
// bits above is set: 0 cells, 1 columns, 2 rows, 3 whole table, 255 when the
// selection is not made of whole cells.
inline std::uint8_t CommandTableSelectionKind = 255;
