#pragma once
// The texts of the document window's hover hints: a hyperlink's tip or
// target, a note's paragraphs, and the white-space band above a page.
#include <string>
#include <vector>

// At most this many characters of a bookmark's text, of a note.
constexpr std::size_t BookmarkHintLength = 128;
constexpr std::size_t NoteHintLength = 1024;
constexpr std::size_t NoteHintExtraParagraphs = 16;

struct TLinkHintFacts {
  std::string Target, Bookmark, Tip;
  // The bookmark names a place in this document, and the text found there.
  bool BookmarkFound = false;
  std::string BookmarkText;
  bool CtrlClickFollows = false;  // the Ctrl+Click option
};
// The hint over a hyperlink (empty: no hint).
std::string LinkHintText(const TLinkHintFacts& F);

// A bookmark's text as a hint: trimmed, at most 128 characters.
std::string TrimBookmarkText(const std::string& Text);

// The hint over a note reference from the note's paragraphs (marks removed):
// the first one and at most 16 more on their own lines, trimmed, at most
// 1024 characters and then "...". DropFirst removes a leading symbol.
std::string NoteHintText(const std::vector<std::string>& Paragraphs, bool DropFirst);

// The band above a page in print layout.
std::string WhiteSpaceHint(bool WhiteSpaceHidden);
