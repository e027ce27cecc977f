#pragma once
// The AutoCorrect dialogs: the options dialog of a language (with the smart
// spacing rules and the language switches), the pop-up of the AutoCorrect
// command; InstallAutocorrectDialogs fills their command runners.
void InstallAutocorrectDialogs();
