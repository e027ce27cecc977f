#pragma once
// TFloatingToolbar: a small stay-on-top window holding one toolbar, shown
// beside the document window's vertical scroll bar by "Select browse
// object" to choose what the browse buttons jump between. Clicks on it leave
// the focus in the document; it cannot be moved while a document is active;
// losing the focus, a choice or any key hides it.
#include <cstdint>
#include <vector>

#include "ui/framework/forms/FormBases.h"
#include "ui/shell/CommandBar.h"

// A kind of floating toolbar: its caption, help topic and command rows.
struct TFloatingToolbarKind {
  const char* Caption;
  std::int32_t HelpId;
  std::vector<std::vector<TCommandId>> Rows;
};
// Kind 0, the browse objects (the only kind the program makes).
const TFloatingToolbarKind& FloatingToolbarKind(std::uint8_t Kind);

// The client size for a kind's rows with buttons B and spacing S.
SIZE FloatingToolbarClientSize(const TFloatingToolbarKind& Kind, std::int32_t Button, std::int32_t Spacing);
// Where a window of Size goes beside the browse button (its screen
// rectangle): left of it, no lower than the work area's bottom less the
// frame and 5 pixels.
POINT PlaceFloatingToolbar(const RECT& BrowseButton, SIZE Size, const RECT& WorkArea, std::int32_t Frame);

class TFloatingToolbar : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  TFloatingToolbar(TComponent* AOwner, std::uint8_t AKind);

  std::uint8_t Kind = 0;
  TCommandBar* Toolbar = nullptr;
  // The screen position it keeps.
  POINT Position{0, 0};

 protected:
  ~TFloatingToolbar() override;
  void Dispatch(TMessage& Message) override;
};

// The browse-object toolbar of the main window (nil before its first use).
TFloatingToolbar* GetBrowseToolbar();
// Frees the browse-object toolbar; its next use makes it at the button size then in force.
void FreeBrowseToolbar();
