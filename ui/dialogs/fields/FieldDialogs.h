#pragma once
// Fills the command runner of the Field dialog (Insert Field and Modify
// Properties of fields).
void InstallFieldDialogs();
