// Command identifier ranges.
#include "ui/commands/CommandIds.h"

// Maps an id to its family by fixed ranges; ids in the gaps, NoCommand included, get None, and the
// parameterised ids are split again into blocks of 3000.
TCommandFamily FamilyOf(TCommandId Id) {
  if (Id >= 100 && Id <= 2999) return TCommandFamily::File;
  if (Id >= 3000 && Id <= 5999) return TCommandFamily::Edit;
  if (Id >= 6000 && Id <= 8999) return TCommandFamily::View;
  if (Id >= 9000 && Id <= 11999) return TCommandFamily::Paragraph;
  if (Id >= 12000 && Id <= 14999) return TCommandFamily::Font;
  if (Id >= 15000 && Id <= 17999) return TCommandFamily::Object;
  if (Id >= 90000 && Id <= 92999) return TCommandFamily::Window;
  if (Id >= 100000 && Id <= 102999) return TCommandFamily::Help;
  if (Id == 150100 || Id == 150101 || (Id >= 150230 && Id <= 150239)) return TCommandFamily::ToolbarItem;
  if (Id >= ParamCommandsFirst && Id < ParamCommandsEnd) return TCommandFamily::Param;
  return TCommandFamily::None;
}

TParamFamily ParamFamilyOf(TCommandId Id) {
  if (Id < ParamCommandsFirst || Id >= ParamCommandsEnd) return TParamFamily::None;
  // Blocks count from 1 because 0 is None: 209050 gives 1 + 9050 / 3000 = 4, Paragraph, so the
  // enumerators must keep the order of the blocks.
  return static_cast<TParamFamily>(1 + (Id - ParamCommandsFirst) / 3000);
}
