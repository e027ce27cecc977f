// Clipboard history items (see ClipHistory.h).
#include "ui/shell/clipboard/ClipHistory.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "core/utils/Utils.h"
#include "files/DocFormats.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"
#include "ui/shell/clipboard/ClipboardManager.h"

namespace {

constexpr std::size_t CaptionLength = 75;

std::string bytesOf(HGLOBAL H) {
  const void* p = H ? GlobalLock(H) : nullptr;
  if (!p) return {};
  std::string s(static_cast<const char*>(p), GlobalSize(H));
  GlobalUnlock(H);
  return s;
}

std::u16string wideText(const std::string& Bytes) {
  std::u16string w(Bytes.size() / 2, u'\0');
  if (!w.empty()) std::memcpy(w.data(), Bytes.data(), w.size() * 2);
  const auto nul = w.find(u'\0');
  if (nul != std::u16string::npos) w.resize(nul);
  return w;
}

std::string cutAtZero(const std::string& S, bool Wide) {
  if (!Wide) return S.substr(0, S.find('\0'));
  for (std::size_t i = 0; i + 1 < S.size(); i += 2)
    if (S[i] == 0 && S[i + 1] == 0) return S.substr(0, i);
  return S.substr(0, S.size() & ~std::size_t{1});
}

bool isPictureFormat(std::uint32_t F) {
  return F == CF_BITMAP || F == CF_DIB || F == CF_ENHMETAFILE || F == CF_METAFILEPICT;
}

}  // namespace

std::u16string ClipCaptionOfText(const std::u16string& Text) {
  std::u16string t = Text.substr(0, CaptionLength);
  const auto nul = t.find(u'\0');
  if (nul != std::u16string::npos) t.resize(nul);
  std::size_t start = 0;
  while (start < t.size() && t[start] <= 32) ++start;
  t.erase(0, start);
  std::size_t cut = t.find(u'\r');
  if (cut == std::u16string::npos) cut = t.find(u'\n');
  if (cut != std::u16string::npos) t.resize(cut);
  while (!t.empty() && t.back() <= 32) t.pop_back();
  start = 0;
  while (start < t.size() && t[start] <= 32) ++start;
  t.erase(0, start);
  if (t.empty()) return t;
  if (Text.size() > CaptionLength) t += u"...";
  return u"\"" + t + u"\"";
}

TClipHistoryItem::TClipHistoryItem(TClipboardManager& Manager, std::uint32_t AskedFormat) {
  // 1. The data, with the fallback.
  UINT format = AskedFormat;
  HGLOBAL h = Manager.GetDataWithFallback(format);
  if (!h) {
    Format = NoCapturedFormat;
    return;
  }
  Format = static_cast<std::int32_t>(format);
  // 2. Copies of an encrypted document stay in memory; everything else goes
  // to a temporary file.
  const std::string data = bytesOf(h);
  InMemory = Manager.SourceFormat == dfEncrypted && GetClipboardOwner() == Manager.Window() && Manager.Window();
  if (InMemory) {
    Memory = data;
  } else {
    File = MakeTempFileName(".tmp");
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(File, ec);
      File.clear();
      Format = NoCapturedFormat;
      return;
    }
  }
  // 3. The caption.
  if (Manager.HasFormat(CF_UNICODETEXT)) {
    Caption = ClipCaptionOfText(wideText(bytesOf(Manager.GetData(CF_UNICODETEXT))));
  } else if (Manager.HasFormat(CF_TEXT)) {
    Caption = ClipCaptionOfText(AnsiToWide(cutAtZero(bytesOf(Manager.GetData(CF_TEXT)), false)));
  }
  if (Caption.empty()) {
    ++Manager.ClipCounter;
    const bool picture = isPictureFormat(format) || Manager.HasFormat(CF_BITMAP) || Manager.HasFormat(CF_DIB);
    const std::string text = (picture ? "Clip %d (picture)" : "Clip %d");
    Caption = Utf8ToWide(FormatMessage(text, Manager.ClipCounter));
  }
  // 4.
  Manager.ReadHtmlSourceURL();
  HtmlText = Manager.HtmlText;
  SourceUrl = Manager.SourceUrl;
  Manager.HtmlText.clear();
  Manager.SourceUrl.clear();
}

TClipHistoryItem::~TClipHistoryItem() {
  if (File.empty()) return;
  std::error_code ec;
  std::filesystem::remove(File, ec);
}

bool TClipHistoryItem::Captured() const { return Format != NoCapturedFormat; }

std::string TClipHistoryItem::ReadData() const {
  std::string data;
  if (InMemory) {
    data = Memory;
  } else if (!File.empty()) {
    std::ifstream in(File, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (Format == static_cast<std::int32_t>(CF_TEXT)) return cutAtZero(data, false);
  if (Format == static_cast<std::int32_t>(CF_UNICODETEXT)) return cutAtZero(data, true);
  return data;
}
