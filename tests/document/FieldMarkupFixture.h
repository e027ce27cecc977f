#pragma once
// Documents with field marks written as markup: in a paragraph's text "[a"
// stands for the start mark of field a and "]a" for its end mark; every other
// byte is text. Show gives a paragraph back in the same notation, so a test
// reads the order of the marks at each offset directly.
#include <map>
#include <string>

#include "document/history/Operation.h"
#include "document/model/ContentCursor.h"
#include "document/model/Field.h"
#include "tests/document/TextDocFixture.h"

class TMarkupDoc : public TTextDoc {
 public:
  TMarkupDoc() { doc.SetFlag(mfHidden, false); }

  // A field known by a one-letter name; the document owns it.
  TField* Define(char Name, std::uint8_t Kind, std::uint8_t Type = 0, std::u16string Instruction = {}) {
    auto* f = new TField(Kind);
    f->FieldType = Type;
    f->Instruction = std::move(Instruction);
    ids[Name] = doc.Refs.Add(f);
    names[ids[Name]] = Name;
    doc.OwnedFields->Add(f);
    return f;
  }
  TField* Get(char Name) { return doc.Refs.GetAs<TField>(ids.at(Name)); }

  std::int32_t AddMarked(const std::string& Text, std::int32_t Story = StoryMain) {
    const std::int32_t par = Add("", TParEnd::Mark, Story);
    TPar* p = doc.GetPar(par);
    p->Content.SetSize(0);
    std::string run;
    auto flush = [&] {
      if (!run.empty()) p->Content.AppendString(run);
      run.clear();
    };
    for (std::size_t i = 0; i < Text.size(); ++i) {
      if ((Text[i] == '[' || Text[i] == ']') && i + 1 < Text.size() && ids.count(Text[i + 1])) {
        flush();
        AppendContentRecord(p->Content, Text[i] == '[' ? ccFieldStart : ccFieldEnd, ids[Text[i + 1]]);
        // Listed as a reader lists the fields it reads.
        if (!doc.Fields->ContainsItem(Get(Text[i + 1]))) doc.Fields->Add(Get(Text[i + 1]));
        ++i;
      } else {
        run += Text[i];
      }
    }
    flush();
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
    doc.SetFlag(mfFieldIndexStale, true);
    return par;
  }

  // The paragraph in markup, without its paragraph mark.
  std::string Show(std::int32_t Par) {
    std::string out;
    TPar* p = doc.GetPar(Par);
    p->NormalizeContent();
    for (TContentCursor k(p->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) {
        out += k.Text();
      } else if (k.IsFieldMark()) {
        out += k.Code() == ccFieldStart ? '[' : ']';
        out += names.count(k.Value()) ? names[k.Value()] : '?';
      } else if (k.IsCharRecord() && !(k.Code() == ccSpecialChar && k.Value() == scParagraphMark)) {
        out += '#';
      }
    }
    return out;
  }
  std::string ShowAll() {
    std::string out;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out += (i ? "/" : "") + Show(i);
    return out;
  }

  // Runs Body as one operation and returns it (the caller undoes and redoes it).
  template <class F>
  TOperation* Run(F Body) {
    auto* op = new TOperation(&doc, 0);
    operations.emplace_back(op);
    doc.BeginOperation(op);
    Body();
    doc.EndOperation();
    return op;
  }

 private:
  std::map<char, std::int32_t> ids;
  std::map<std::int32_t, char> names;
  std::vector<std::unique_ptr<TOperation>> operations;
};

inline TTextPos At(std::int32_t Par, std::int32_t Offset) { return TTextPos{Par, Offset, 0, 0}; }
