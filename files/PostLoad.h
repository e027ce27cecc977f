#pragma once
// The steps that follow a successful load and turn what the file said into
// the model's own conventions.
#include <cstdint>

struct TLoadContext;
struct TBorder;

// Runs the steps in their order (the load driver calls it).
void RunPostLoadSteps(TLoadContext& Context);

// A border as the imported tables carry it: style (0 none, 255 explicitly
// none), width in twips.
struct TImportedBorder {
  std::int32_t Style = 0;
  std::int32_t Width = 0;
  std::int32_t Color = 0;
};
// Brings an imported border into the model's range (Default may be nil).
void NormalizeBorder(TImportedBorder& Border, const TImportedBorder* Default);
