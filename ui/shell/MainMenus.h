#pragma once
// The main window's menu bar: made from the menu resource "MAIN", bound to
// the commands, and brought up to date (run-time lists, then item states) by
// the update pass. InstallMainMenus fills the hooks the main window and the
// passes call.
#include <string>

class TMainMenu;
class TPopupMenu;
struct TMenuQueries;

void InstallMainMenus();
// Fills the menu rules' questions about the target document (MenuQueryAnswers.cpp).
void FillDocumentMenuQueries(TMenuQueries& Queries);
// Fills those about the shell's state: the Didora Vozo's window, side-by-side
// viewing, the document bar's selection, the histories, the new-document format.
void FillShellMenuQueries(TMenuQueries& Queries);
// The bar made by the main window (nil before).
TMainMenu* GetMainMenu();
// The main window's pop-up menu made from the menu resource Name, bound to
// the commands, made once (nil without a main window or such a resource).
// "TBAR" is the toolbar band's, "STATBAR" the status bar's, "DOCBAR" waits
// for the document bar.
TPopupMenu* GetMainPopupMenu(const std::string& Name);
