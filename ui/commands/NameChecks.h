#pragma once
// The checks of the names typed into the new-bookmark and clip-name dialogs:
// each failure is told in an information message and the dialog stays open.
#include <functional>
#include <string>

class TDoc;

struct TNameCheckHooks {
  // Brings the document's bookmark list up to date.
  std::function<void(TDoc&)> RefreshBookmarks;
  // Selects a bookmark on the Control Board's bookmark page and updates the interface.
  std::function<void(const std::string& Name)> SelectBookmarkOnBoard;
};
TNameCheckHooks& NameCheckHooks();

// True (after saying so) when Name is one the program keeps for its own
// bookmarks, whatever its case.
bool IsReservedBookmarkName(const std::string& Name);
// Name with every character a bookmark name cannot hold (separators, quotes)
// as "_".
std::string WithoutForbiddenBookmarkCharacters(const std::string& Name);
// A bookmark name for Doc (nil: no document to compare with). Blanks become
// underscores in Name, also when it is refused for another reason.
bool ValidateBookmarkName(TDoc* Doc, std::string& Name);
// A clip name: ClipFile is the clip's file (its extension is the name's;
// its own name is no clash), Folder the clip-library folder shown.
bool ValidateClipName(const std::string& Name, const std::string& ClipFile, const std::string& Folder);
