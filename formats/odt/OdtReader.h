#pragma once
// The OpenDocument text (.odt) reader: the package's content, styles,
// settings and metadata into the document being loaded.
struct TLoadContext;

// A load step of the load driver. False (after an error message for files)
// when the package cannot be read; what was read before stays.
bool ReadOdt(TLoadContext& Context);
