#pragma once
// The RTF reader: turns RTF text (from a file or from memory) into the model
// of the document that the load driver is filling.
struct TLoadContext;

// True when the input was read to its end. Any failure shows "Error opening
// document "%s"." for file loads (not for memory loads) and answers false; the
// load driver discards what was read.
bool ReadRtf(TLoadContext& Context);
