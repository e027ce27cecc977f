#pragma once
// The toolbar combo boxes' contents from the active document: the zoom list
// and percentage, the font and font size of the selection and its outline
// level. The style box keeps its list until a style sheet is attached.
class TComboBox;

// Fills a combo box made for a toolbar (its Tag is the command id) when it is
// created outside customization mode.
void FillToolbarComboBox(TComboBox& Box);
// Shows the active document's value; nothing while the box has the focus or
// its list is dropped down.
void RefreshToolbarComboBox(TComboBox& Box);
