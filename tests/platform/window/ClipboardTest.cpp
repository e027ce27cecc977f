/*
 * Drives the clipboard from both ends: through the Win32 calls a program makes, and through the
 * MIME items that the headless backend shows to other applications. Data set between OpenClipboard
 * and CloseClipboard is read back with GetClipboardData or from the backend, while
 * ForeignClipboard plays another application taking over. Emptying comes before setting, and Pump
 * comes before the checks on logged messages. On the way the tests follow the conversions of text
 * encoding, line ends, HTML headers, pictures and file lists.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"
#include "tests/platform/window/WindowFixture.h"

namespace {
// Copies the bytes into a moveable global block, which has to be locked to get a pointer.
// SetClipboardData takes ownership of the handle, so the tests don't free it.
HGLOBAL Block(const void* data, std::size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), data, n);
  GlobalUnlock(h);
  return h;
}
// The extra byte keeps the terminating zero that clipboard text carries. Wide does the same in
// 2-byte units, so four characters take 10 bytes.
HGLOBAL Text(const std::string& s) { return Block(s.c_str(), s.size() + 1); }
HGLOBAL Wide(const std::u16string& s) { return Block(s.c_str(), (s.size() + 1) * 2); }
// Copies the whole block, terminating zero included; callers that want only the text cut it with
// c_str() or by reading up to the zero. The handle still belongs to the clipboard and is not
// freed.
std::string Bytes(HANDLE h) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  std::string s(p, GlobalSize(h));
  GlobalUnlock(h);
  return s;
}
// The marker keeps a missing item apart from an empty one in a failure message.
std::string Item(THeadlessBackend& b, const std::string& mime) { return b.ClipboardGet(mime).value_or("<none>"); }
}  // namespace

TEST_F(WindowTest, ClipboardFormatsInTheProcessAndOutside) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
  UINT html = RegisterClipboardFormatW(u"HTML Format");
  UINT column = RegisterClipboardFormatW(u"Column Block");
  ASSERT_GE(rtf, 0xC000u);
  // The narrow and wide calls share one table of names, which ignores case.
  EXPECT_EQ(RegisterClipboardFormatA("rich text format"), rtf);
  WCHAR name[64];
  // The count leaves out the terminating zero.
  EXPECT_EQ(GetClipboardFormatNameW(column, name, 64), 12);
  DWORD seq = GetClipboardSequenceNumber();

  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_FALSE(OpenClipboard(nullptr));  // open by another
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(rtf, Text("{\\rtf1 Hi}"));
  SetClipboardData(CF_UNICODETEXT, Wide(u"Hi \u20AC"));
  SetClipboardData(html, Text(WrapCfHtml("<b>Hi</b>")));
  SetClipboardData(column, Block("\x01\x02", 2));
  ASSERT_TRUE(CloseClipboard());
  // One session counts as one change, however many formats were set in it.
  EXPECT_EQ(GetClipboardSequenceNumber(), seq + 1);
  EXPECT_EQ(GetClipboardOwner(), w);

  // In the process: formats in the order they were set, text in both forms.
  ASSERT_TRUE(OpenClipboard(w));
  std::vector<UINT> formats;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  // CF_TEXT was never set: it is derived from the Unicode text and listed after the formats that
  // were.
  EXPECT_EQ(formats, (std::vector<UINT>{rtf, CF_UNICODETEXT, html, column, CF_TEXT}));
  // Five bytes: "Hi ", the euro sign as 0x80, and the terminating zero.
  EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("Hi \x80", 5));  // code page 1252
  std::string cf = Bytes(GetClipboardData(html));
  std::string fragment;
  ASSERT_TRUE(UnwrapCfHtml(cf.c_str(), fragment));
  EXPECT_EQ(fragment, "<b>Hi</b>");
  CloseClipboard();

  // Outside: MIME types, the HTML without its header.
  THeadlessBackend& b = Backend();
  EXPECT_EQ(Item(b, "text/plain;charset=utf-8"), "Hi \xE2\x82\xAC");
  EXPECT_EQ(Item(b, "text/rtf"), "{\\rtf1 Hi}");
  EXPECT_EQ(Item(b, "text/html"), "<b>Hi</b>");
  EXPECT_EQ(Item(b, "application/x-quillora-column-block"), std::string("\x01\x02", 2));
}

TEST_F(WindowTest, ClipboardTakenByAnotherApplication) {
  HWND owner = Make("owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  HWND viewer = Make("viewer", WS_OVERLAPPED, 0, 0, 10, 10);
  OpenClipboard(owner);
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, Wide(u"mine"));
  CloseClipboard();
  // The call returns the previous viewer, and null means the chain was empty. The window is also
  // made a listener, so it should get one message of each kind.
  EXPECT_EQ(SetClipboardViewer(viewer), nullptr);
  AddClipboardFormatListener(viewer);
  // Drops the messages caused by the setup, so that the counts below cover only the takeover.
  ClearLog();
  DWORD seq = GetClipboardSequenceNumber();
  Backend().ForeignClipboard({{"UTF8_STRING", "h\xC3\xA9llo"},
                              {"text/rtf", "{\\rtf1 x}"},
                              {"text/html", "<i>x</i>"},
                              {"text/uri-list", "# comment\r\nfile:///tmp/a%20b.txt\r\nhttp://example.com/x\r\n"}});
  Pump();
  EXPECT_EQ(Messages("owner", {WM_DESTROYCLIPBOARD}).size(), 1u);
  EXPECT_EQ(Messages("viewer", {WM_DRAWCLIPBOARD, WM_CLIPBOARDUPDATE}),
            (std::vector<UINT>{WM_DRAWCLIPBOARD, WM_CLIPBOARDUPDATE}));
  EXPECT_EQ(GetClipboardSequenceNumber(), seq + 1);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  UINT rtf = RegisterClipboardFormatW(u"Rich Text Format");
  UINT html = RegisterClipboardFormatW(u"HTML Format");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // Only UTF-8 text was offered; both Windows text formats are derived from it.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(rtf));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(owner));
  std::string u = Bytes(GetClipboardData(CF_UNICODETEXT));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u.data())), u"h\u00E9llo");
  EXPECT_EQ(std::string(Bytes(GetClipboardData(rtf)).c_str()), "{\\rtf1 x}");
  std::string fragment;
  ASSERT_TRUE(UnwrapCfHtml(Bytes(GetClipboardData(html)).c_str(), fragment));
  EXPECT_EQ(fragment, "<i>x</i>");
  // Only local files come through as a file list.
  std::string drop = Bytes(GetClipboardData(CF_HDROP));
  // A DROPFILES header takes 20 bytes; the UTF-16 names follow, each ended by a zero, with one
  // more zero after the last.
  ASSERT_GT(drop.size(), 20u);
  std::u16string files(reinterpret_cast<const char16_t*>(drop.data() + 20), (drop.size() - 20) / 2);
  // The 14 units are 12 for the path, with %20 decoded to a space, and the two closing zeros.
  EXPECT_EQ(files, std::u16string(u"/tmp/a b.txt\0\0", 14));
  CloseClipboard();
}

TEST_F(WindowTest, ClipboardTextLinesEndWithCrLfInsideAndLfOutside) {
  HWND w = Make("w", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 10, 10);
  struct TCase {
    std::u16string Inside;
    std::string Outside;
  };
  // Ours as other applications read it.
  for (const TCase& c : std::vector<TCase>{{u"one\r\ntwo\r\n", "one\ntwo\n"}, {u"a\rb", "a\nb"}, {u"a\nb", "a\nb"}}) {
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, Wide(c.Inside));
    CloseClipboard();
    EXPECT_EQ(Item(Backend(), "text/plain;charset=utf-8"), c.Outside);
  }
  // Theirs as the program reads it.
  for (const TCase& c : std::vector<TCase>{{u"one\r\ntwo\r\n", "one\ntwo\n"}, {u"a\r\nb", "a\r\nb"}, {u"\r\n", "\n"}}) {
    Backend().ForeignClipboard({{"UTF8_STRING", c.Outside}});
    Pump();
    ASSERT_TRUE(OpenClipboard(w));
    const std::string u = Bytes(GetClipboardData(CF_UNICODETEXT));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u.data())), c.Inside);
    // The narrow text must show the same converted line ends as the wide one.
    EXPECT_EQ(std::string(Bytes(GetClipboardData(CF_TEXT)).c_str()), WideToAnsi(c.Inside));
    CloseClipboard();
  }
}

TEST_F(WindowTest, ClipboardPicturesBecomePng) {
  HWND w = Make("w", WS_OVERLAPPED, 0, 0, 10, 10);
  // A 2x2 bottom-up 24-bit DIB: red, green / blue, white (top row last).
  std::string dib(40, '\0');
  // Writes a header field at its byte offset: 0 is the header size, 4 the width and 8 the height,
  // where a positive height means the bottom row comes first.
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&dib[at], &v, 4); };
  put32(0, 40);
  put32(4, 2);
  put32(8, 2);
  dib[12] = 1;
  dib[14] = 24;
  // Pixels are stored blue, green, red. Two of them take 6 bytes, and each row is padded to a
  // multiple of 4, here 8.
  const unsigned char rows[] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,     // bottom: blue, white, pad
                                0, 0, 0xFF, 0, 0xFF, 0, 0, 0};          // top: red, green, pad
  dib.append(reinterpret_cast<const char*>(rows), sizeof rows);
  OpenClipboard(w);
  EmptyClipboard();
  SetClipboardData(CF_DIB, Block(dib.data(), dib.size()));
  CloseClipboard();
  std::string png = Backend().ClipboardGet("image/png").value_or("");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Back in as another application's picture: a 32-bit DIB.
  Backend().ForeignClipboard({{"image/png", png}});
  OpenClipboard(w);
  std::string back = Bytes(GetClipboardData(CF_DIB));
  CloseClipboard();
  // The header, then 2 x 2 pixels of 4 bytes, which need no padding.
  ASSERT_EQ(back.size(), 40u + 16u);
  auto px = [&](int i) {
    std::uint32_t v;
    std::memcpy(&v, back.data() + 40 + 4 * i, 4);
    // Drops the fourth byte, whose value is not checked, and leaves 0xRRGGBB.
    return v & 0xFFFFFF;
  };
  EXPECT_EQ(px(0), 0x0000FFu);  // bottom left blue
  EXPECT_EQ(px(1), 0xFFFFFFu);
  EXPECT_EQ(px(2), 0xFF0000u);  // top left red
  EXPECT_EQ(px(3), 0x00FF00u);
  // A broken picture from outside is not offered as data.
  Backend().ForeignClipboard({{"image/png", "\x89PNG broken"}});
  OpenClipboard(w);
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  CloseClipboard();
}

TEST(CfHtml, HeaderOffsetsAreChecked) {
  std::string wrapped = WrapCfHtml("<p>\xC3\xA9</p>");
  std::string html;
  // The header's offsets count bytes, not characters: the accented letter here takes two.
  ASSERT_TRUE(UnwrapCfHtml(wrapped, html));
  EXPECT_EQ(html, "<p>\xC3\xA9</p>");
  // Refused in turn: a fragment that ends before it starts, one that ends beyond the text, and
  // text without any offsets.
  EXPECT_FALSE(UnwrapCfHtml("Version:0.9\r\nStartFragment:0000000100\r\nEndFragment:0000000050\r\n", html));
  EXPECT_FALSE(UnwrapCfHtml("Version:0.9\r\nStartFragment:0000000010\r\nEndFragment:0000099999\r\n", html));
  EXPECT_FALSE(UnwrapCfHtml("no header at all", html));
}
