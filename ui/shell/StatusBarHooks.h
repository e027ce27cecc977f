#pragma once
// What the status bar asks of modules built after it, and its installer.
#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// What the bar needs of modules built later; an empty member leaves that
// part out (zero, no bookmarks, nothing happens on the click).
struct TStatusBarHooks {
  // The caret's line: its top on the page (twips), its number on the page and
  // in the document, as the document window's layout knows them.
  std::function<void(TDoc&, std::int32_t& Top, std::int32_t& OnPage, std::int32_t& InDocument)> CaretLine;
  // Writing time (ms) and characters typed of a document.
  std::function<void(TDoc&, std::int64_t& TimeMs, std::int64_t& Chars)> WritingData;
  // The main window's typing mode.
  std::function<bool()> Overwrite;
  // The caret's language name (empty for mixed).
  std::function<std::string(TDoc&)> LanguageName;
  std::function<bool(TDoc&)> HasBookmarks;
  // The document keeps itself out of spell checking (no spelling state, click or menu).
  std::function<bool(TDoc&)> SpellExcluded;
  // The "Writing Target" dialog for the document.
  std::function<void(TDoc&)> WritingTargetDialog;
};
TStatusBarHooks& StatusBarHooks();

// Makes the bar with the main window's bars and fills the passes' status steps.
void InstallStatusBar();

// What the bar reads of a document (StatusBarFacts.cpp): the caret's line
// (its top on the page in twips and its number on the page in print layout,
// its number in its story in the draft views), the caret's or selection's
// language ("" when mixed) and whether the document has bookmarks.
void CaretLineFacts(TDoc& Doc, std::int32_t& Top, std::int32_t& OnPage, std::int32_t& InDocument);
std::string CaretLanguageName(TDoc& Doc);
bool DocHasBookmarks(TDoc& Doc);
// Fills the hooks above that need nothing later.
void FillStatusBarFacts();
