#pragma once
// The Windows Write (.wri) reader: text, character and paragraph formatting,
// tab stops, page breaks and metafile pictures of a Write 3.x document.
// Running heads, bitmaps and embedded objects are skipped.
struct TLoadContext;

// A load step of the load driver. False (after an error message for files)
// when the file does not fit its own layout; what was read before stays.
bool ReadWri(TLoadContext& Context);
