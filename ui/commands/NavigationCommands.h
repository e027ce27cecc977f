#pragma once
// The navigation, bookmark, hyperlink, field and note commands of the edit
// range: browsing by object kind (4225-4242), going to places and bookmarks,
// hyperlinks and their history, the table of contents, field commands and
// footnotes and endnotes. They act on the fields, hyperlinks, notes and
// tables of contents that the document collects at the selection before
// every enabled test; their dialogs and panels are runners of
// CommandRunners().
#include <cstdint>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;
class TList;

// The browse kinds of commands 4230-4242 (the kind is the id less 4230).
enum TBrowseKind : std::uint8_t {
  bkFind, bkGraphic, bkHeading, bkSection, bkPage, bkField, bkHyperlink, bkBookmark, bkFootnote, bkEndnote,
  bkRepetition, bkOverlongSentence, bkTable
};
constexpr TCommandId CmdBrowsePrevious = 4225, CmdBrowseNext = 4226, CmdBrowseKindFirst = 4230;

// Internal flags: bookmarks sorted by name (else by location).
constexpr std::int32_t BookmarksByNameFlag = 0x20000;

void PlugNavigationCommands(TCommandManager& Manager);

// Moves to the next (previous) object of the current browse kind.
void BrowseCommand(TCommandManager& Manager, TDoc& Doc, bool Backward);

// The selection becomes the ranges of Fields in document order (nothing for
// an empty list); the caret moves to the first unless it lies in them.
void SelectFieldRanges(TDoc& Doc, const TList& Fields);
// Copies the ranges of Fields, keeping the selection.
void CopyFieldRanges(TCommandManager& Manager, TDoc& Doc, const TList& Fields);
// Removes the fields and deletes their text, undoing as one step.
void DeleteFieldRanges(TDoc& Doc, const TList& Fields);
// Runs kind Kind, then After when given; when both committed they undo as one step.
void RunChained(TDoc& Doc, std::uint8_t Kind, void* const* Args, std::int32_t Count,
                void (*After)(TDoc&) = nullptr);
// Deletes the selection by one deletion (kind 16).
void DeleteSelectedText(TDoc& Doc);
