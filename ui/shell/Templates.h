#pragma once
// Document templates: every new document is a copy of one. Templates are
// documents in the templates folder (the program's documents folder +
// "Templates/") and its subfolders; "Normal.rtf" and "Plain.rtf" are built
// into the program and written out when missing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDoc;

// The two built-in templates: resource (type "DOCTEMPLATE") and file name.
struct TBuiltInTemplate {
  const char* Resource;
  const char* FileName;
};
extern const TBuiltInTemplate BuiltInTemplates[2];
// The Didora Vozo's own file in the templates folder, written from "NORMAL".
extern const char* const DidoraVozoTemplateName;

// The templates folder, with a trailing "/".
std::string GetTemplatesFolder();
// Creates the templates folder when missing; true when it exists afterwards.
bool EnsureTemplatesFolder();
// Path lies in the templates folder or one of its subfolders (canonical
// paths compared exactly).
bool IsInTemplatesFolder(const std::string& Path);
// Path is the templates folder's "Normal.rtf" or "Plain.rtf".
bool IsBuiltInTemplatePath(const std::string& Path);
// The default template of a document format, relative to the templates
// folder (the RTF entry for formats without an entry of their own).
std::string GetDefaultTemplateName(std::int32_t Format);

// Loads the built-in template named by the file-name part of Name into Doc
// (from the program's resources, as RTF); Doc's file name becomes Name.
bool LoadBuiltInTemplate(const std::string& Name, TDoc& Doc);
// The template for Name (relative to the templates folder, or the name of an
// open document). IsOpenDocument tells that the result is an open document,
// which the caller must not free; otherwise the caller owns it. A template
// that cannot be found or read gives the error and the built-in Normal.
TDoc* LoadTemplate(const std::string& Name, bool& IsOpenDocument);
// Makes a change to the default template of the default format, after asking
// (Description, then which template new documents come from). On Yes, Apply
// runs on the template's document; a template that was not open in a window
// is saved and freed afterwards. False when the user said No or the template
// could not be read or written.
bool ChangeDefaultTemplate(const std::string& Description, const std::function<void(TDoc& Template)>& Apply);
// Fills a new document from its template: the chosen one (FromTemplate) or
// the default template of Format. False when the copy failed.
bool CopyTemplateIntoNewDocument(TDoc& Doc, const std::string* TemplateName, std::int32_t Format, bool FromTemplate);
// Writes the built-in templates into the templates folder where missing
// (start-up; not with "DontSaveSettings"). Errors are ignored.
void WriteBuiltInTemplates();

// The template files of the templates folder and its subfolders, then the
// built-in paths when missing.
std::vector<std::string> GetTemplateFiles();

extern const char* const CannotOpenFileMessage;
// Follows the description of a change to the default template (%s its name).
extern const char* const ChangeDefaultTemplateQuestion;
