#pragma once
// Document types and the desktop: the program's desktop entry and its MIME
// types (a shared-mime-info package in $XDG_DATA_HOME), and making the
// program the default handler of an extension's MIME type (xdg-mime), with
// the previous default kept so that dissociating gives the type back.
//
// Per extension the settings keep, under "Internal\FileAssoc\<ext>":
// "Quillora_Save" the default before the program took the type (empty: none),
// "Quillora_Last" the entry the program made default, "Quillora_Mime" the
// type. "Internal" "FileAssoc" lists the associated extensions, each followed
// by a blank (".rtf .doc ").
#include <string>
#include <vector>

// The program's desktop entry (in $XDG_DATA_HOME/applications).
inline constexpr const char* DesktopEntryName = "quillora.desktop";
// The program's shared-mime-info package (in $XDG_DATA_HOME/mime/packages).
inline constexpr const char* MimePackageName = "quillora.xml";

// ".doc" from "doc", "DOC" or ".doc"; "" for a text that names no extension.
std::string NormalizeExtension(const std::string& Extension);
// The MIME type of an extension from the MIME globs of the XDG data folders,
// else "application/x-extension-<ext>" (which the program's package declares).
std::string MimeTypeOfExtension(const std::string& Extension);
// The list "Internal" "FileAssoc".
std::string AssociatedExtensionList();

// Writes the desktop entry (opening files with Program) and the MIME package,
// and refreshes the desktop's databases. False when a file cannot be written.
bool RegisterDocumentTypes(const std::string& Program);
// Associates the extensions of List (without dots, separated by "_"); an
// empty list associates ".rtf", ".cod" and ".qdpr".
void AssociateFileTypes(const std::string& List, const std::string& Program);
bool AssociateExtension(const std::string& Extension);
// Gives one extension back: the previous default returns unless another
// program took the type over since.
void UnassociateExtension(const std::string& Extension);
// Gives every listed extension back, the last first.
void UnassociateAll();
// Removes the desktop entry and the MIME package (uninstalling).
void UnregisterDocumentTypes();

// Fills the shell's "assoc" hook.
void InstallFileAssociations();
