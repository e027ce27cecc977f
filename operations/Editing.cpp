// The editing workers as the dispatcher runs them: each reads its argument
// array (pointers to the caller's values) and calls the module's function.
#include "operations/Editing.h"

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Section.h"
#include "files/FileServices.h"
#include "operations/DragDrop.h"
#include "operations/PageNumbers.h"
#include "operations/Paste.h"
#include "operations/Pictures.h"

namespace {

const TTextPos& positionArg(const TOperationArgs& args, std::int32_t i) {
  const auto* p = static_cast<const TTextPos*>(args.Arg(i));
  if (!p) throw EQuilloraError("A text position is missing.");
  return *p;
}

TMemory& memoryArg(const TOperationArgs& args, std::int32_t i) {
  auto* m = static_cast<TMemory*>(args.Arg(i));
  if (!m) throw EQuilloraError("No text to insert.");
  return *m;
}

// (prepared content, paragraph count *i, flags *w)
void inputContentWorker(TDoc& doc, TOperationArgs& args) {
  InputContent(doc, memoryArg(args, 0), args.Int(1), args.Word(2));
}

// (text, flags *w)
void inputTextWorker(TDoc& doc, TOperationArgs& args) { InputText(doc, memoryArg(args, 0), args.Word(1)); }

// (fragments or nil, start, end, flags *w)
void deleteTextWorker(TDoc& doc, TOperationArgs& args) {
  const auto* fragments = static_cast<const TCompoundFragment*>(args.Arg(0));
  if (fragments) {
    DeleteText(doc, fragments, TTextPos{}, TTextPos{}, args.Word(3));
  } else {
    DeleteText(doc, nullptr, positionArg(args, 1), positionArg(args, 2), args.Word(3));
  }
}

// (start, end, text, flags *w)
void replaceRangeWorker(TDoc& doc, TOperationArgs& args) {
  ReplaceRangeText(doc, positionArg(args, 0), positionArg(args, 1), args.Word(3), memoryArg(args, 2));
}

// (paste record)
void pasteWorker(TDoc& doc, TOperationArgs& args) {
  auto* data = static_cast<TPasteData*>(args.Arg(0));
  if (!data) throw EQuilloraError("Nothing to paste.");
  Paste(doc, *data);
}

// (character *i, font name, entry *b)
void insertSymbolWorker(TDoc& doc, TOperationArgs& args) {
  const auto* font = static_cast<const std::string*>(args.Arg(1));
  InsertSymbol(doc, args.Int(0), font ? *font : std::string(), args.Byte(2));
}

void deleteForTypingWorker(TDoc& doc, TOperationArgs&) { DeleteSelectionForTyping(doc); }

// (slot *i)
void fastNavigationWorker(TDoc& doc, TOperationArgs& args) { SetFastNavigationMarks(doc, args.Int(0)); }

// A section break at Pos of the kind of the section it splits.
void insertSectionBreak(TDoc& doc, const TTextPos& pos) {
  TSection* section = doc.GetSectionOfPar(pos.Par);
  TMemory text;
  text.AppendByte(12);
  text.AppendByte(0);
  text.AppendByte(section ? section->SectFormat.BreakKind : bkNewPage);
  InsertPlainText(doc, text, pos, ifOutsideTable);
}

}  // namespace

void RegisterEditingWorkers() {
  SetOperationWorker(okInputContent, inputContentWorker);
  SetOperationWorker(okInputText, inputTextWorker);
  SetOperationWorker(okDeleteText, deleteTextWorker);
  SetOperationWorker(okReplaceRange, replaceRangeWorker);
  SetOperationWorker(okDeleteForTyping, deleteForTypingWorker);
  SetOperationWorker(okPaste, pasteWorker);
  SetOperationWorker(okInsertSymbol, insertSymbolWorker);
  SetOperationWorker(okFastNavigation, fastNavigationWorker);
  RegisterPageNumbersWorker();
  RegisterDragDropWorker();
  DocServices().ApplyInputLanguage = [](TDoc* doc, TCharFormat& format) { ChooseInputLanguage(*doc, format); };
  SectionServices().InsertSectionBreak = insertSectionBreak;
  // The readers attach the object themselves.
  FileServices().LoadPictureFile = [](TDoc& doc, const std::string& file) {
    return ReadPictureFile(doc, file, pkDetect, lpQuiet);
  };
}
