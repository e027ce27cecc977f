#pragma once
// The DOCX reader: the load step of Office Open XML word-processing
// documents and templates (format dfDocx).
struct TLoadContext;

// Reads the package of the load (the open file, or the bytes of a memory
// load) into the document. A damaged package shows "Error opening document
// "%s"." (file loads only) and answers false; a package without content
// types or main part answers false without a message.
bool ReadDocx(TLoadContext& Context);
