// The texts of the document window's hover hints.
#include "ui/docwindow/HoverHints.h"

namespace {

// Turns facts the caller has gathered into hint strings, keeping no state between calls. Bookmark
// and note texts are trimmed of spaces first and then cut by characters, so outer spaces do not
// use up the limit. Only a note's text shows that it was cut.
std::string trimSpaces(const std::string& S) {
  const std::size_t a = S.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return S.substr(a, S.find_last_not_of(' ') - a + 1);
}

// Cuts at a character boundary of UTF-8 text, at most Max characters.
std::string cutCharacters(const std::string& S, std::size_t Max, bool& Cut) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) == 0x80) continue;
    // Tested before counting, so a text of exactly Max characters comes back whole; with Max 2,
    // "abc" stops at i = 2 and gives "ab".
    if (chars == Max) {
      Cut = true;
      return S.substr(0, i);
    }
    ++chars;
  }
  Cut = false;
  return S;
}

}  // namespace

std::string TrimBookmarkText(const std::string& Text) {
  bool cut = false;
  return cutCharacters(trimSpaces(Text), BookmarkHintLength, cut);
}

std::string LinkHintText(const TLinkHintFacts& F) {
  std::string text = F.Tip;
  if (text.empty()) {
    if (F.Bookmark.empty()) {
      text = F.Target;
    } else if (!F.Target.empty()) {
      text = F.Target + "#" + F.Bookmark;
    } else {
      text = F.BookmarkFound ? TrimBookmarkText(F.BookmarkText) : std::string();
      // Reached when the bookmark is not found or its text is only spaces.
      if (text.empty()) text = "#" + F.Bookmark;
    }
  }
  // An empty text stays empty, so this line never makes a hint by itself.
  if (F.CtrlClickFollows && !text.empty()) text += "\r\rUse Ctrl+Click to follow hyperlink";
  return text;
}

std::string NoteHintText(const std::vector<std::string>& Paragraphs, bool DropFirst) {
  if (Paragraphs.empty()) return {};
  std::string text = Paragraphs[0];
  if (DropFirst && !text.empty()) {
    // One character, however many bytes it takes.
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    text.erase(0, n);
  }
  for (std::size_t i = 1; i < Paragraphs.size() && i <= NoteHintExtraParagraphs; ++i) text += "\r" + Paragraphs[i];
  text = trimSpaces(text);
  bool cut = false;
  text = cutCharacters(text, NoteHintLength, cut);
  // The dots come on top of the limit: a cut note has 1027 characters.
  if (cut) text += "...";
  return text;
}

std::string WhiteSpaceHint(bool WhiteSpaceHidden) {
  return WhiteSpaceHidden ? "Double-click to show white space" : "Double-click to hide white space";
}
