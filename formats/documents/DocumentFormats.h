#pragma once
// Registration of the document-format readers and writers that live above the
// load and save drivers (Word 97, DOCX, OpenDocument text, Windows Write).
// The program and the tools call it once at start-up; until then the drivers
// know only RTF and plain text.

void RegisterDocumentFormats();
