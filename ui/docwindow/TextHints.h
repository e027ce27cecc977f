#pragma once
// What the hover hint says over the text under the mouse: a hyperlink's tip,
// target or the text at its bookmark, a reference field's bookmark text, and
// a footnote's or endnote's paragraphs over its reference. The texts
// themselves are shaped by HoverHints.h.
#include <string>

#include "document/model/TextPos.h"

class TDoc;
class TField;

struct TTextHint {
  bool Show = false;      // a hint is shown (else nothing at all)
  std::string Text;       // UTF-8
  TField* Data = nullptr;  // the field or note the hint describes
};

// The hint over text position Pos (the character under the mouse).
// CtrlClickFollows: the option that makes links follow a Ctrl+Click.
TTextHint TextHoverHint(TDoc& Doc, const TTextPos& Pos, bool CtrlClickFollows);

// The text a hint shows for the bookmark Name ("" when there is none).
std::string BookmarkHintText(TDoc& Doc, const std::u16string& Name);

// The field a click at Pos follows: a hyperlink, or a field with the
// hyperlink switch (a reference to a bookmark or a note); nil when none.
TField* ClickableFieldAt(TDoc& Doc, const TTextPos& Pos);
// Follows it: a hyperlink to its bookmark or target, a reference to its
// bookmark, a note reference to its note (the caret goes there).
void FollowClickedField(TDoc& Doc, TField& Field);
