#pragma once
// The Control Board pages of this folder in the board's page table, and the
// clip library's refresh flags.
class TClipLibPanel;

// Fills the Selection and Clip Library entries of the page table and the
// command runners those pages answer.
void RegisterBoardPages();
// The clip library changed on disk or by a command (TreeChanged: its folders):
// the page rescans it at the next refresh.
void MarkClipLibraryChanged(bool TreeChanged);
// Rescans the library when marked and brings the page's tree and list up to date.
void RefreshClipLibraryPage(TClipLibPanel& Page);
