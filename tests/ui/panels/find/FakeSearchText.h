/*
 * Answers the matcher's queries straight from a vector of paragraphs, with no document behind it.
 * A test fills it through FromText or AddPar, sets formats, note kinds or font faces on the public
 * fields where it needs them, and passes it on as an ISearchText. Format and note lookups past the
 * end of their vectors give defaults, while paragraph numbers and text offsets must be in range.
 */
#pragma once
// A text view over plain paragraphs for the matcher's tests and benchmark.
#include <string>
#include <vector>

#include "ui/panels/find/SearchText.h"

class TFakeSearchText : public ISearchText {
 public:
  struct TPara {
    std::u16string Text;  // with its final mark
    std::int32_t Story = 0;
    TParFormat Format{};
    std::vector<TCharFormat> CharFormats;  // empty: all zero
    std::vector<std::int32_t> NoteKinds;         // per offset; empty: none
  };
  std::vector<TPara> Pars;
  std::int32_t LastPar = -1;  // -1: the last paragraph
  // Indexed by font number.
  std::vector<std::u16string> FontFaces;

  // Paragraphs from one text: '\n' (or code 2) ends a paragraph; the mark is
  // code 2 and a text that does not end with one gets one.
  static TFakeSearchText FromText(std::u16string_view text) {
    TFakeSearchText doc;
    std::u16string cur;
    for (char16_t ch : text) {
      if (ch == u'\n' || ch == 2) {
        cur += char16_t(2);
        doc.AddPar(cur);
        cur.clear();
      } else {
        cur += ch;
      }
    }
    // "a\nb" and "a\nb\n" both give two paragraphs, and an empty text gives one that holds only
    // the mark, so there is at least one paragraph.
    if (!cur.empty() || doc.Pars.empty()) {
      cur += char16_t(2);
      doc.AddPar(cur);
    }
    return doc;
  }
  // The caller supplies the final mark. The reference points into Pars and may dangle after the
  // next AddPar.
  TPara& AddPar(std::u16string text, std::int32_t story = 0) {
    TPara p;
    p.Text = std::move(text);
    p.Story = story;
    Pars.push_back(std::move(p));
    return Pars.back();
  }

  // The word separators of the program's 8-bit table.
  static bool IsSeparatorChar(char16_t ch) {
    switch (ch) {
      // Characters that Windows-1252 keeps in single bytes but Unicode places above 255, so they
      // are tested before the cut-off below.
      case 0x20AC: case 0x201A: case 0x201E: case 0x2026: case 0x201C: case 0x201D: case 0x2122:
        return true;
      default: break;
    }
    if (ch > 255) return false;
    if ((ch >= 2 && ch <= 15) || ch == 17 || (ch >= 19 && ch <= 21)) return true;
    // 38 and 39 are left out: the ampersand and the apostrophe belong to words, so "don't" is one
    // word.
    if ((ch >= 32 && ch <= 37) || (ch >= 40 && ch <= 47) || (ch >= 58 && ch <= 64)) return true;
    if ((ch >= 91 && ch <= 95) || (ch >= 123 && ch <= 126)) return true;
    return ch == 169 || ch == 171 || ch == 174 || ch == 187;
  }

  std::int32_t GetParCount() const override { return static_cast<std::int32_t>(Pars.size()); }
  std::u16string_view GetParText(std::int32_t par) override { return Pars[static_cast<std::size_t>(par)].Text; }
  bool IsWordSeparatorAt(std::int32_t par, std::int32_t offset) override {
    // The paragraph's mark, code 2, is a separator as well, so a word at the end of the text is
    // closed by it.
    return IsSeparatorChar(Pars[static_cast<std::size_t>(par)].Text[static_cast<std::size_t>(offset)]);
  }
  std::int32_t GetStoryOfPar(std::int32_t par) override { return Pars[static_cast<std::size_t>(par)].Story; }
  std::int32_t GetMainAndNotesLastPar() override { return LastPar >= 0 ? LastPar : GetParCount() - 1; }
  std::int32_t GetNoteKindAt(std::int32_t par, std::int32_t offset) override {
    const auto& kinds = Pars[static_cast<std::size_t>(par)].NoteKinds;
    // A negative offset turns into a huge unsigned number and so gives 0 too.
    return static_cast<std::size_t>(offset) < kinds.size() ? kinds[static_cast<std::size_t>(offset)] : 0;
  }
  const TParFormat& GetParFormat(std::int32_t par) override { return Pars[static_cast<std::size_t>(par)].Format; }
  void GetCharFormatInPar(std::int32_t par, std::int32_t offset, TCharFormat& format) override {
    const auto& formats = Pars[static_cast<std::size_t>(par)].CharFormats;
    if (static_cast<std::size_t>(offset) < formats.size())
      format = formats[static_cast<std::size_t>(offset)];
    else
      format = TCharFormat{};
  }
  bool FontFacesEqual(std::int32_t a, std::int32_t b) override {
    // Equal numbers match even without an entry in FontFaces, so a test that ignores fonts can
    // leave it empty.
    if (a == b) return true;
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= FontFaces.size() || static_cast<std::size_t>(b) >= FontFaces.size())
      return false;
    // Two numbers may share a face: with faces A, B, A, fonts 0 and 2 are equal and 0 and 1 are
    // not.
    return FontFaces[static_cast<std::size_t>(a)] == FontFaces[static_cast<std::size_t>(b)];
  }
};
