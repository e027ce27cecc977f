// Fills the load driver's reader table with the readers of this library.
#include "formats/documents/DocumentFormats.h"

#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "formats/docx/DocxReader.h"
#include "formats/docx/DocxWriter.h"
#include "formats/odt/OdtReader.h"
#include "formats/web/HtmlWriter.h"
#include "formats/word/WordReader.h"
#include "formats/word/WordWriter.h"
#include "formats/write/WriReader.h"

// Enters reader and writer functions in the drivers' tables, each under a format number: Word,
// DOCX, ODT and Windows Write for reading, Word, DOCX and HTML for writing, the last under -2.
void RegisterDocumentFormats() {
  SetDocReader(dfDoc, ReadDoc);
  SetDocReader(dfDocx, ReadDocx);
  SetDocReader(dfOdt, ReadOdt);
  SetDocReader(dfWindowsWrite, ReadWri);
  SetDocWriter(dfDoc, WriteDoc);
  SetDocWriter(dfDocx, WriteDocx);
  SetDocWriter(-2, WriteHtml);
}
