#pragma once
// TDocPreviewer: loads a document file into a hidden document of its own
// and paints its first page into an off-screen surface, for the previews of
// the Clip Library page, the clip-name pop-up and the gallery of quick
// tables. Loading asks nothing (files used by other programs are read as
// they are, a wrong extension is not questioned) and leaves the status
// bar's message as it was.
#include <cstdint>
#include <memory>
#include <string>

class TDoc;
class TServiceBitmap;

class TDocPreviewer {
 public:
  TDocPreviewer();
  ~TDocPreviewer();
  TDocPreviewer(const TDocPreviewer&) = delete;
  TDocPreviewer& operator=(const TDocPreviewer&) = delete;

  // Frees a held document, then loads FileName (Format 7 detects); false
  // when it cannot be read, and nothing is held then. An encrypted file
  // takes ConcealedPassword (as the encryption manager conceals it) before
  // anyone is asked.
  bool Load(const std::string& FileName, std::int32_t Format = 7, const std::string& ConcealedPassword = {});
  // Paints the first page into Surface, which takes the page's size: at
  // 100 %, or in table mode at the zoom that fits the page into Width
  // pixels. False when nothing is held.
  bool Render(TServiceBitmap& Surface, bool TableMode, std::int32_t Width = 0);
  void Unload();
  TDoc* Doc() const { return Held.get(); }

 private:
  std::unique_ptr<TDoc> Held;
};
