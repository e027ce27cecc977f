#pragma once
// TClipHistoryItem: one entry of the clipboard history, a snapshot of what
// the clipboard held, kept in a temporary file (or, for content copied from
// an encrypted document, in memory only), with the caption the history menu
// shows.
#include <cstdint>
#include <string>

class TClipboardManager;

class TClipHistoryItem {
 public:
  // Captures the opened clipboard in Format (with the manager's fallback).
  TClipHistoryItem(TClipboardManager& Manager, std::uint32_t Format);
  ~TClipHistoryItem();
  TClipHistoryItem(const TClipHistoryItem&) = delete;
  TClipHistoryItem& operator=(const TClipHistoryItem&) = delete;

  std::string File;
  std::int32_t Format = 0;
  std::u16string Caption;
  std::string HtmlText, SourceUrl;

  // The stored data: text cut at its terminating zero, a picture's bytes.
  std::string ReadData() const;
  bool Captured() const;

 private:
  std::string Memory;  // the data when it is kept in memory
  bool InMemory = false;
};

// A packed DIB as a bitmap file, as a history item keeps a picture: 24- and
// 32-bit pictures of at most 256 colours are kept with one byte a pixel and a
// palette. BitmapFileToDib gives back the same DIB ("" for a broken file).
std::string DibToBitmapFile(const std::string& Dib);
std::string BitmapFileToDib(const std::string& File);

// The caption of clipboard text: at most 75 characters of it, from its first
// printable character to its first line end, trimmed, in double quotes, with
// "..." when the text was longer; empty when nothing printable is left.
std::u16string ClipCaptionOfText(const std::u16string& Text);
