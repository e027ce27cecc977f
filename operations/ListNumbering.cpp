// List numbers, label paragraphs and level previews.
//
// A label's number is found through running state per list and level (the
// newest numbered paragraph of each level in the run so far), so a run is
// linear in the number of paragraphs: the number a backward search through
// the list's earlier paragraphs would give follows from those nine entries.
// Each list paragraph keeps a digest of everything its label was built from
// (number text, format at its mark, indents, tab table, the level's label
// settings); a label whose digest is unchanged is left as it is without its
// label paragraph being read, so a run after an edit reads little more than
// each paragraph's format and content.
#include "operations/ListNumbering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>
#include <vector>

#include "core/containers/StringList.h"
#include "core/text/NumberWords.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"

namespace {

constexpr std::size_t MaxNumberText = 64;
std::int64_t labelLayouts = 0;

std::u16string ascii(const std::string& S) { return std::u16string(S.begin(), S.end()); }

// Appends the decimal digits of N.
void appendDecimal(std::u16string& Out, std::int64_t N) {
  char16_t digits[24];
  std::size_t n = 0;
  // Counted in unsigned: the magnitude of INT64_MIN does not fit a signed value.
  std::uint64_t magnitude = N < 0 ? 0 - static_cast<std::uint64_t>(N) : static_cast<std::uint64_t>(N);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (N < 0) Out.push_back(u'-');
  while (n) Out.push_back(digits[--n]);
}

std::u16string decimal(std::int64_t N) {
  std::u16string out;
  appendDecimal(out, N);
  return out;
}

std::int64_t absolute(std::int64_t N) { return N < 0 ? (N == INT64_MIN ? INT64_MAX : -N) : N; }

std::int64_t plusOne(std::int64_t N) { return N == INT64_MAX ? N : N + 1; }

// The character format in force at the paragraph mark (the last character).
TCharFormat formatAtEnd(const TPar& Par) {
  TCharFormat format = DefaultCharFormat, atLast = DefaultCharFormat;
  // The format is copied only when a format record follows a character.
  bool character = false;
  for (TContentCursor k(Par.Content); !k.AtEnd(); k.Next()) {
    if (k.AtRecord() && k.IsFormatRecord()) {
      if (character) atLast = format;
      character = false;
      ApplyFormatRecord(format, k.Code(), k.Value());
    } else {
      character = true;
    }
  }
  return character ? format : atLast;
}

std::u16string roman(std::int64_t N) {
  if (N <= 0) return {};
  const std::int64_t thousands = N / 1000;
  const std::string rest = IntToRoman(static_cast<std::int32_t>(N % 1000));
  if (static_cast<std::uint64_t>(thousands) + rest.size() > MaxNumberText) return decimal(N);
  return std::u16string(static_cast<std::size_t>(thousands), u'M') + ascii(rest);
}

std::u16string letters(std::int64_t N) {
  if (N <= 0) return {};
  const std::int64_t count = (N - 1) / 26 + 1;
  if (count > static_cast<std::int64_t>(MaxNumberText)) return decimal(N);
  return std::u16string(static_cast<std::size_t>(count), static_cast<char16_t>(u'A' + (N - 1) % 26));
}

std::u16string lower(std::u16string S) {
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return S;
}

std::u16string fromWindows1252(const std::string& S) {
  std::u16string w;
  AnsiToWideCP(S, 1252, w);
  return w;
}

// Running state of one list during a run: per level the newest numbered
// paragraph (its place in the run, -1 none) and its number.
struct TLevelEntry {
  std::int64_t Seq = -1;
  std::int64_t Number = 0;
};
using TListRun = std::array<TLevelEntry, ListLevelCount>;

// A list's state during a run: its levels' running numbers and, once worked
// out, the digests of what its levels give their labels (0 not yet).
struct TListState {
  TListRun Levels;
  std::array<std::uint64_t, ListLevelCount> LevelKeys{};
};

std::int64_t newestAbove(const TListRun& Run, std::int32_t Level) {
  std::int64_t seq = -1;
  for (std::int32_t l = 0; l < Level; ++l) seq = std::max(seq, Run[static_cast<std::size_t>(l)].Seq);
  return seq;
}

bool anyBelow(const TListRun& Run, std::int32_t Level) {
  for (std::int32_t l = Level + 1; l < ListLevelCount; ++l)
    if (Run[static_cast<std::size_t>(l)].Seq >= 0) return true;
  return false;
}

// The paragraph's own number at level E with definition D: one more than the
// level's previous number, unless a higher level came since (the level
// restarts; not with the no-restart flag). A level reached without an item of
// its own but with deeper items before counts those as its first item.
std::int64_t ownNumber(const TListRun& Run, std::int32_t E, const TListLevel& D) {
  const TLevelEntry& own = Run[static_cast<std::size_t>(E)];
  const std::int64_t start = D.StartAt;
  if (D.NoRestart) {
    if (own.Seq >= 0) return plusOne(own.Number);
  } else {
    const std::int64_t higher = newestAbove(Run, E);
    if (own.Seq > higher) return plusOne(own.Number);
    if (higher >= 0) return start;
  }
  return anyBelow(Run, E) ? plusOne(start) : start;
}

// The number shown for another level P: its newest number since the last
// higher item (any, with P's no-restart flag), else P's start number.
std::int64_t otherNumber(const TListRun& Run, std::int32_t P, const TListLevel& LevelP) {
  const TLevelEntry& e = Run[static_cast<std::size_t>(P)];
  if (e.Seq >= 0 && (LevelP.NoRestart || e.Seq > newestAbove(Run, P))) return e.Number;
  return LevelP.StartAt;
}

class TRenumbering {
 public:
  explicit TRenumbering(TDoc& ADoc) : Doc(ADoc) {}
  void Run();
  // A label was built anew or emptied during the run.
  bool LabelsChanged = false;

 private:
  TDoc& Doc;
  std::unordered_map<const TAutoList*, TListState> Runs;
  // The list of the previous item and its state (lists come in runs).
  const TAutoList* LastList = nullptr;
  TListState* LastState = nullptr;
  std::int64_t Seq = 0;
  // Buffers kept across paragraphs.
  std::u16string Text, Shown;
  TMemory Content;

  void dropLabel(std::int32_t Index, TPar& Par);
  void numberPar(std::int32_t Index, TPar& Par, const TAutoList& List, std::int32_t E);
  void buildLabel(std::int32_t Index, TPar& Par, const TListLevel& D, const TCharFormat& Base);
  std::uint64_t levelKey(const TListLevel& D) const;
  std::uint64_t labelKey(const TPar& Par, std::uint64_t LevelKey, const std::u16string& Text,
                         const TCharFormat& Base) const;
  void buildContent(const TCharFormat& Base, TPar& Label, const TListLevel& D, const std::u16string& Text,
                    TMemory& Content);
  void layOut(std::int32_t Index, TPar& Par, TPar& Label);
  void noteChanged(std::int32_t Index, TPar& Par);
};

void TRenumbering::noteChanged(std::int32_t Index, TPar& Par) {
  LabelsChanged = true;
  Doc.NotePostActionPar(Index);
  Par.RebuildLines(false, 0);
}

void TRenumbering::dropLabel(std::int32_t Index, TPar& Par) {
  // Most paragraphs are in no list and have no list state to clear.
  if (Par.ListState().LabelKey) Par.EditListState().LabelKey = 0;
  TPar* label = Par.LabelPar;
  if (!label || label->Content.Size == 0) return;
  SetLabelContent(*label, TMemory());
  label->ReleaseLines();
  label->EditListState().LabelShift = 0;
  noteChanged(Index, Par);
}

// Mixes values into a 64-bit digest.
class TKeyMixer {
 public:
  void Add(std::uint64_t V) { H = std::rotl(H ^ V, 23) * 0x9E3779B97F4A7C15ull; }
  void Add2(std::int32_t A, std::int32_t B) {
    Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(A)) << 32 | static_cast<std::uint32_t>(B));
  }
  std::uint64_t Digest() const {
    std::uint64_t z = H;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t H = 0x243F6A8885A308D3ull;
};

// What a label takes from its level: label format, follow character,
// alignment, bullet or number, picture bullet.
std::uint64_t TRenumbering::levelKey(const TListLevel& D) const {
  TKeyMixer m;
  for (int f = 0; f + 1 < CharFormatFieldCount; f += 2) m.Add2(D.LabelCharFormat.Field(f), D.LabelCharFormat.Field(f + 1));
  if (CharFormatFieldCount % 2) m.Add2(D.LabelCharFormat.Field(CharFormatFieldCount - 1), 0);
  m.Add(static_cast<std::uint64_t>(D.Follow) | static_cast<std::uint64_t>(D.LabelAlignment) << 8 |
        static_cast<std::uint64_t>(IsBulletNumberStyle(D.NumberStyle)) << 16);
  m.Add2(D.PictureBullet, Doc.LayoutPpi);
  if (D.PictureBullet) {
    const TDocObject* picture = Doc.Refs.GetAs<TDocObject>(D.PictureBullet);
    m.Add(reinterpret_cast<std::uintptr_t>(picture));
    if (picture && picture->Params) m.Add(static_cast<std::uint32_t>(picture->Params->Height));
  }
  return m.Digest();
}

// Everything a label's content and layout follow from, as a digest (never
// 0, which stands for no key).
std::uint64_t TRenumbering::labelKey(const TPar& Par, std::uint64_t LevelKey, const std::u16string& Text,
                                     const TCharFormat& Base) const {
  TKeyMixer m;
  m.Add(LevelKey);
  m.Add(Text.size());
  std::uint64_t chars = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    chars = chars << 16 | Text[i];
    if (i % 4 == 3) m.Add(chars);
  }
  m.Add(chars);
  for (int f = 0; f + 1 < CharFormatFieldCount; f += 2) m.Add2(Base.Field(f), Base.Field(f + 1));
  if (CharFormatFieldCount % 2) m.Add2(Base.Field(CharFormatFieldCount - 1), 0);
  m.Add2(Par.ParFormat().LeftIndent, Par.ParFormat().FirstIndent);
  m.Add(static_cast<std::uint32_t>(Par.ParFormat().TabTable));
  const std::uint64_t key = m.Digest();
  return key ? key : 1;
}

void TRenumbering::buildContent(const TCharFormat& Base, TPar& Label, const TListLevel& D, const std::u16string& Text,
                                TMemory& Content) {
  TCharFormat base = Base;
  base.Underline = 0;
  const bool bullet = IsBulletNumberStyle(D.NumberStyle);
  if (bullet) {
    base.Bold = base.Italic = base.Strike = base.DoubleStrike = 0;
    base.SmallCaps = base.AllCaps = base.Script = base.Spacing = base.Kerning = 0;
  }
  TCharFormat label = base;
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (D.LabelCharFormat.Field(f) != FormatUnset) label.Field(f) = D.LabelCharFormat.Field(f);
  const TDocObject* picture = D.PictureBullet ? Doc.Refs.GetAs<TDocObject>(D.PictureBullet) : nullptr;
  if (picture) {
    const std::int32_t size = D.LabelCharFormat.Size != FormatUnset ? D.LabelCharFormat.Size : base.Size;
    const std::int64_t fontPx = static_cast<std::int64_t>(std::max(0, size)) * Doc.LayoutPpi / 144;
    // The label's scale replaces the picture's own, so it is taken of the picture's unscaled height.
    const std::int64_t picturePx =
        picture->Params ? static_cast<std::int64_t>(picture->Params->Height) * Doc.LayoutPpi / 1440 : 0;
    Label.EditListState().LabelPictureScale =
        picturePx > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(fontPx * 100 / picturePx * 85 / 100, 10000))
                      : 100;
  }
  if (!Text.empty()) {
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (label.Field(f) != DefaultCharFormat.Field(f))
        AppendContentRecord(Content, static_cast<std::uint8_t>(f), label.Field(f));
    if (picture) {
      AppendContentRecord(Content, ccPicture, D.PictureBullet);
    } else {
      for (char16_t c : Text) AppendContentRecord(Content, ccWideChar, c);
    }
  }
  if (D.Follow == ListFollowNothing) return;
  const TCharFormat& from = Text.empty() ? DefaultCharFormat : label;
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (f != cfSize && base.Field(f) != from.Field(f))
      AppendContentRecord(Content, static_cast<std::uint8_t>(f), base.Field(f));
  if (D.Follow == ListFollowSpace) {
    Content.AppendByte(32);
  } else {
    AppendContentRecord(Content, ccSpecialChar, scTab);
  }
}

void TRenumbering::layOut(std::int32_t Index, TPar& Par, TPar& Label) {
  Label.Index = Index;
  labelLayouts += LayoutListLabel(Doc, Par);
}

void TRenumbering::numberPar(std::int32_t Index, TPar& Par, const TAutoList& List, std::int32_t E) {
  const TListLevel& D = List.LevelDefs[static_cast<std::size_t>(E)];
  if (&List != LastList) {
    LastList = &List;
    LastState = &Runs[&List];
  }
  TListRun& run = LastState->Levels;
  std::int64_t number = D.StartAt;
  // The level text with every placeholder replaced, scanned from its end.
  Text.clear();
  const std::u16string& levelText = D.LevelText;
  for (std::size_t i = levelText.size(); i-- > 0;) {
    const char16_t c = levelText[i];
    if (c > 8) {
      Text.push_back(c);
      continue;
    }
    const auto P = static_cast<std::int32_t>(c);
    if (P == E) {
      number = ownNumber(run, E, D);
      const std::int32_t style = D.Legal && D.NumberStyle != nsDecimalLeadingZero ? nsDecimal : D.NumberStyle;
      ListNumberToText(Doc, &Par, number, Shown, style);
    } else {
      const TListLevel& levelP = List.LevelDefs[static_cast<std::size_t>(P)];
      std::int32_t style = levelP.NumberStyle;
      if (D.Legal && style != nsDecimalLeadingZero && !IsBulletNumberStyle(style)) style = nsDecimal;
      ListNumberToText(Doc, &Par, otherNumber(run, P, levelP), Shown, style);
    }
    Text.append(Shown.rbegin(), Shown.rend());
  }
  std::reverse(Text.begin(), Text.end());
  if (D.PictureBullet && Doc.Refs.GetAs<TDocObject>(D.PictureBullet)) Text = u"\x000A";

  const bool hasContent = !(Text.empty() && D.Follow == ListFollowNothing);
  const TCharFormat base = hasContent ? formatAtEnd(Par) : DefaultCharFormat;
  // A label whose inputs are those it was built from stays as it is; its
  // label paragraph is not even read.
  std::uint64_t& levelDigest = LastState->LevelKeys[static_cast<std::size_t>(E)];
  if (!levelDigest) levelDigest = levelKey(D) | 1;
  const std::uint64_t key = labelKey(Par, levelDigest, Text, base);
  if (!Par.LabelPar || Par.ListState().LabelKey != key) buildLabel(Index, Par, D, base);
  TParListState& state = Par.EditListState();
  state.LabelKey = key;
  state.ListEffectiveLevel = E;
  state.ListNumber = number;
  run[static_cast<std::size_t>(E)] = TLevelEntry{Seq++, number};
}

void TRenumbering::buildLabel(std::int32_t Index, TPar& Par, const TListLevel& D, const TCharFormat& Base) {
  if (!Par.LabelPar) {
    TPar* label = AllocPar(&Doc, &Doc.Refs);
    label->Flags |= ParIsLabel;
    label->EditListState().LabelOwner = &Par;
    label->SetParFormat(Par.ParFormat());
    label->EditParFormat().Alignment = 0;
    label->Index = Index;
    Par.LabelPar = label;
  }
  TPar& label = *Par.LabelPar;
  label.EditListState().LabelOwner = &Par;
  Content.SetSize(0);
  if (!(Text.empty() && D.Follow == ListFollowNothing)) buildContent(Base, label, D, Text, Content);
  const bool same = Content.View() == label.Content.View() &&
                    label.ParFormat().LeftIndent == Par.ParFormat().LeftIndent &&
                    label.ParFormat().FirstIndent == Par.ParFormat().FirstIndent &&
                    label.ParFormat().TabTable == Par.ParFormat().TabTable &&
                    label.ListState().LabelAlignment == D.LabelAlignment;
  if (!same) {
    SetLabelContent(label, Content);
    label.EditListState().LabelAlignment = D.LabelAlignment;
    layOut(Index, Par, label);
    noteChanged(Index, Par);
  }
}

// A run reads three places of every paragraph (its format, its label link
// and its content), which lie apart in memory; asking for them some
// paragraphs ahead keeps a long run from waiting on memory at each one.
void prefetchParagraph(const TPar* Par) {
  __builtin_prefetch(&Par->ParFormat());
  __builtin_prefetch(&Par->Content);
  __builtin_prefetch(&Par->LabelPar);
}

void TRenumbering::Run() {
  constexpr std::int32_t ahead = 8;
  const std::int32_t count = Doc.GetParCount();
  for (std::int32_t i = 0; i < count; ++i) {
    if (i + ahead < count) prefetchParagraph(Doc.GetPar(i + ahead));
    if (i + ahead / 2 < count) __builtin_prefetch(Doc.GetPar(i + ahead / 2)->Content.Data);
    TPar* par = Doc.GetPar(i);
    const TAutoList* list = par->GetList();
    std::int32_t level = par->ParFormat().ListLevel;
    if (list && list->SingleLevel) level = 0;
    const bool takesPart = list && level >= 0 && level < ListLevelCount && par->GetLength() > 0 &&
                           !(par->ParFormat().InTable && IsInMergedCell(Doc, i));
    if (takesPart) {
      numberPar(i, *par, *list, level);
    } else {
      dropLabel(i, *par);
    }
  }
}

}  // namespace

void ListNumberToText(const TDoc&, const TPar* Par, std::int64_t Number, std::u16string& Text, std::int32_t Style) {
  Text.clear();
  auto language = [&] {
    return Par ? formatAtEnd(*Par).Language & 0x3FF : LangEnglish;
  };
  const std::int64_t magnitude = absolute(Number);
  const bool fits = magnitude <= INT32_MAX;
  switch (Style) {
    case nsDecimal: appendDecimal(Text, Number); break;
    case nsUpperRoman: Text = roman(Number); break;
    case nsLowerRoman: Text = lower(roman(Number)); break;
    case nsUpperLetter: Text = letters(Number); break;
    case nsLowerLetter: Text = lower(letters(Number)); break;
    case nsOrdinal:
      Text = fits ? fromWindows1252(OrdinalSuffix(static_cast<std::int32_t>(magnitude), language()))
                  : decimal(magnitude);
      break;
    case nsCardinalText:
      Text = fits ? fromWindows1252(NumberToWords(static_cast<std::int32_t>(magnitude), language()))
                  : decimal(magnitude);
      break;
    case nsOrdinalText:
      Text = fits ? fromWindows1252(OrdinalToWords(static_cast<std::int32_t>(magnitude), language()))
                  : decimal(magnitude);
      break;
    case nsDecimalLeadingZero:
      if (Number >= 0 && Number <= 9) Text.push_back(u'0');
      appendDecimal(Text, Number);
      break;
    default: break;
  }
  if (Text.size() > MaxNumberText) Text = decimal(Number);
}

void RenumberLists(TDoc& Doc) {
  TRenumbering run(Doc);
  run.Run();
  if (run.LabelsChanged && ListNumberingHooks().ListPageStale) ListNumberingHooks().ListPageStale(Doc);
  if (!Doc.Flag(mfRefreshing)) {
    TPostActions& pa = Doc.GetPostActions();
    pa.Selection->Assign(*Doc.Selection);
    pa.CaretPos = Doc.Caret;
  }
  Doc.SetFlag(mfListNumberingStale, false);
}

void BuildLevelPreviewText(TDoc& Doc, const TAutoList& List, std::int32_t Level, std::u16string& Text,
                           TStringList* Parts) {
  Text.clear();
  const TListLevel* D = List.GetLevel(Level);
  if (!D) return;
  const std::int32_t current = GetCurrentPar(Doc);
  const TPar* par = current >= 0 && current < Doc.GetParCount() ? Doc.GetPar(current) : nullptr;
  std::vector<std::u16string> pieces;
  for (std::size_t i = D->LevelText.size(); i-- > 0;) {
    const char16_t c = D->LevelText[i];
    if (c > 8) {
      pieces.emplace_back(1, c);
      continue;
    }
    const auto P = static_cast<std::int32_t>(c);
    std::u16string shown;
    if (List.SingleLevel) {
      ListNumberToText(Doc, par, static_cast<std::int64_t>(D->StartAt) + Level, shown, D->NumberStyle);
    } else {
      const TListLevel& levelP = List.LevelDefs[static_cast<std::size_t>(P)];
      std::int32_t style = levelP.NumberStyle;
      if ((D->Legal && style != nsDecimalLeadingZero) || IsBulletNumberStyle(style)) style = nsDecimal;
      ListNumberToText(Doc, par, levelP.StartAt, shown, style);
    }
    if (Parts) {
      std::string utf8;
      WideToUtf8(shown, utf8);
      Parts->AddObject(utf8, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(P)));
    }
    pieces.push_back(std::move(shown));
  }
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) Text += *it;
}

std::int64_t ListLabelLayoutCount() { return labelLayouts; }

TListNumberingHooks& ListNumberingHooks() {
  static TListNumberingHooks hooks;
  return hooks;
}

void InstallListNumbering() {
  DocServices().RenumberLists = [](TDoc* Doc) { RenumberLists(*Doc); };
}
