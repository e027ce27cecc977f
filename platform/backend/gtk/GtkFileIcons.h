#pragma once
// File-type icons from the desktop: GIO's content types (the shared MIME
// database) and GTK's icon theme.
#include <string>

#include "platform/backend/Backend.h"

// The theme's Size x Size picture for the type of the file named Path (the
// name, and unless NameOnly the first bytes of a regular file there); an
// empty image when the theme has none. Needs GTK set up.
TIconImage LookUpFileTypeIcon(const std::string& Path, int Size, bool NameOnly);
