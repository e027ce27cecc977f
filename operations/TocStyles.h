#pragma once
// The styles that a table of contents and the headers and footers need,
// made sure in a document: taken from a sample document, a chosen template or
// the document's default template, else made from the built-in definitions.
// Each routine changes the style list once, as part of the running operation.
#include <cstdint>

class TDoc;
class TStyleList;

// "TOC Title" and the TOC styles of levels 1 to Levels. Imported first from
// Source (its whole list), then from Template and DocTemplate (the TOC styles
// only); nil documents are skipped. Styles of Source and Template replace
// same-named ones unless the table is being rebuilt; otherwise, and from
// DocTemplate, only missing styles are added. Whatever is still missing is
// made by AddDefaultTocStyle.
void EnsureTocStyles(TDoc& Doc, TDoc* Source, TDoc* Template, std::int32_t Levels, TDoc* DocTemplate,
                     bool Rebuilding);

// Adds the built-in style Id ("TOC Title" or a TOC level) to Sheet, its next
// style being itself. A TOC level k >= 2 follows level k - 1 when the sheet
// has it (its base, next style and formatting, indented 240 twips further);
// otherwise it is based on the first style, indented (k - 1) x 240 twips more
// than that style.
void AddDefaultTocStyle(TStyleList& Sheet, std::int32_t Id);

// "Header" and "Footer" where the document lacks them: from its default
// template, else from the built-in list; the built-in ones share a tab table
// with a centred stop at half and a right stop at the whole text width of the
// section of the first paragraph.
void EnsureHeaderFooterStyles(TDoc& Doc);
