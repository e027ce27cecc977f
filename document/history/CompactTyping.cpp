// The compact form of a typed character's operation: what it keeps, and the
// operation it gives back.
#include "document/history/CompactTyping.h"

#include <cstring>
#include <typeinfo>

#include "document/history/InsDel.h"
#include "document/history/Operation.h"

namespace {

// Eight flags fill the whole byte Bits, so a ninth needs another field. A chained typed character
// that scrolls to the caret gives 0x01 | 0x04 | 0x08 = 0x0D. From packs these bits and Expand
// reads them back, so the two must change together.
constexpr std::uint8_t bitTypedChar = 0x01, bitTypedSpace = 0x02, bitChained = 0x04, bitScrollToCaret = 0x08,
                       bitInDocument = 0x10, bitOwnsObjects = 0x20, bitZeroBefore = 0x40, bitZeroAfter = 0x80;

// A selection the compact form can give back: one fragment, no column
// block, either the caret alone (every field equal) or all zero (a cleared
// selection). Kind gets which.
bool plainSelection(const TCompoundFragment& Selection, const TTextPos& Caret, std::uint8_t& Kind) {
  if (Selection.ColumnBlock != 0 || Selection.GetCount() != 1) return false;
  const TFragment atCaret{Caret, Caret}, zero{};
  // The raw bytes are compared so that every field counts. With a caret that is itself all zero
  // both forms match; Kind 0 is taken first and gives back the same fragment.
  if (std::memcmp(Selection.GetItem(0), &atCaret, sizeof atCaret) == 0) {
    Kind = 0;
    return true;
  }
  Kind = 1;
  return std::memcmp(Selection.GetItem(0), &zero, sizeof zero) == 0;
}

// The inverse of plainSelection: Zero is the Kind it reported, and Caret must be the caret saved
// with that same selection.
void setPlainSelection(TCompoundFragment& Selection, const TTextPos& Caret, bool Zero) {
  Selection.SetCount(1);
  *Selection.GetItem(0) = Zero ? TFragment{} : TFragment{Caret, Caret};
  Selection.Fit();
}

}  // namespace

// Accepts an operation only when Expand can rebuild it from the few fields kept, and returns null
// otherwise, so the caller must then keep the full operation. Op is only read; the result is a new
// object that the caller owns.
TCompactTyping* TCompactTyping::From(const TOperation& Op) {
  if (!Op.TypedChar && !Op.TypedSpace) return nullptr;
  if (Op.FieldTextsBefore || Op.FieldTextsAfter || Op.HeaderFooterBefore || Op.HeaderFooterAfter || Op.Partner ||
      Op.ActivateAfterUndo || Op.ActivateAfterRedo || Op.Steps->Count != 1)
    return nullptr;
  const auto* step = Op.Steps->Get<TSubOperation>(0);
  // The exact type is required because Expand creates a plain TInsDelOperation, and a derived step
  // would lose its own type. One document must serve both the operation and its step, since Expand
  // is given a single Doc.
  if (typeid(*step) != typeid(TInsDelOperation) || step->Doc != Op.Doc) return nullptr;
  const auto& s = *static_cast<const TInsDelOperation*>(step);
  // Only StartPar is stored and Expand uses it for EndPar too, so the step must stay within one
  // paragraph. The content must fit the fixed Content array.
  if (s.EndPar != s.StartPar || s.ParCount != 0 || s.MovedSections() || s.Content.Size > ContentBytes)
    return nullptr;
  // Text only: a record may name an object that the step owns.
  for (std::int32_t i = 0; i < s.Content.Size; ++i)
    if (s.Content.Data[i] < 32) return nullptr;
  std::uint8_t before = 0, after = 0;
  if (!plainSelection(*Op.SelectionBefore, Op.CaretBefore, before) ||
      !plainSelection(*Op.SelectionAfter, Op.CaretAfter, after))
    return nullptr;
  auto* c = new TCompactTyping;
  c->Serial = Op.Serial;
  c->StartPar = s.StartPar;
  c->StartOffset = s.StartOffset;
  c->EndOffset = s.EndOffset;
  c->Length = s.Length;
  c->FieldMarksKept = s.FieldMarksKept;
  c->CaretBefore = Op.CaretBefore;
  c->CaretAfter = Op.CaretAfter;
  c->UndoName = Op.UndoName;
  c->Bits = static_cast<std::uint8_t>((Op.TypedChar ? bitTypedChar : 0) | (Op.TypedSpace ? bitTypedSpace : 0) |
                                      (Op.Chained ? bitChained : 0) | (Op.ScrollToCaret ? bitScrollToCaret : 0) |
                                      (s.InDocument ? bitInDocument : 0) | (s.OwnsObjects ? bitOwnsObjects : 0) |
                                      (before ? bitZeroBefore : 0) | (after ? bitZeroAfter : 0));
  c->Story = s.Story;
  c->SingleDeletion = Op.SingleDeletion;
  c->ContentSize = static_cast<std::uint8_t>(s.Content.Size);
  if (s.Content.Size > 0) std::memcpy(c->Content, s.Content.Data, static_cast<std::size_t>(s.Content.Size));
  // Flags hold 0 or 1; anything else would not come back alike.
  for (std::uint8_t v :
       {Op.TypedChar, Op.TypedSpace, Op.SingleDeletion, Op.Chained, Op.ScrollToCaret, s.InDocument, s.OwnsObjects})
    if (v > 1) {
      // The flags are checked after packing, where a 2 would already have become a set bit and
      // come back as 1, so the finished copy is dropped.
      delete c;
      return nullptr;
    }
  return c;
}

// Builds a new operation, owned by the caller, under the original serial and undo name. Doc must
// be the document the operation was taken from, as the compact form holds no pointer to it.
TOperation* TCompactTyping::Expand(TDoc* Doc) const {
  auto* op = new TOperation(Doc, UndoName, Serial);
  op->TypedChar = (Bits & bitTypedChar) ? 1 : 0;
  op->TypedSpace = (Bits & bitTypedSpace) ? 1 : 0;
  op->SingleDeletion = SingleDeletion;
  op->Chained = (Bits & bitChained) ? 1 : 0;
  op->ScrollToCaret = (Bits & bitScrollToCaret) ? 1 : 0;
  op->CaretBefore = CaretBefore;
  op->CaretAfter = CaretAfter;
  setPlainSelection(*op->SelectionBefore, CaretBefore, (Bits & bitZeroBefore) != 0);
  setPlainSelection(*op->SelectionAfter, CaretAfter, (Bits & bitZeroAfter) != 0);
  auto* s = new TInsDelOperation(Doc, (Bits & bitInDocument) ? 1 : 0);
  s->FieldMarksKept = FieldMarksKept;
  s->Story = Story;
  s->StartPar = StartPar;
  s->StartOffset = StartOffset;
  // From accepted only steps with equal start and end paragraphs and a ParCount of 0, so neither
  // was stored.
  s->EndPar = StartPar;
  s->EndOffset = EndOffset;
  s->Length = Length;
  s->ParCount = 0;
  s->OwnsObjects = (Bits & bitOwnsObjects) ? 1 : 0;
  if (ContentSize > 0) {
    s->Content.Append(Content, ContentSize);
    s->Compact();
  }
  op->Steps->Add(s);
  return op;
}
