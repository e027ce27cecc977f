#pragma once
// Web and e-mail addresses: recognising them in text, splitting and resolving
// URLs, and opening hyperlink targets (web pages, e-mail addresses, documents
// and other files) through the shell.
#include <array>
#include <string>
#include <string_view>

// The parts of one URL, filled by ParseURL.
struct TURLComponents {
  std::string Scheme;    // as the scheme table spells it, or the drive letter of "x:"
  std::string Host;      // after "//" up to the next "/"
  std::string Path;      // the rest, without its leading "/"
  std::string Params;    // after the first ";"
  std::string Query;     // after the first "?"
  std::string Fragment;  // after the first "#"
  bool AbsolutePath = false;
  bool IsFile = false;
};

// The known schemes, in the order they are tried (compared without regard to case).
extern const std::array<std::string_view, 11> URLSchemes;
// Top-level domains that make a text look like a web address (sorted).
extern const std::array<std::string_view, 11> URLTopLevelDomains;
// Extensions of the documents the program opens itself.
extern const std::array<std::string_view, 7> DocumentExtensions;
// Extensions of the pictures the program opens itself.
extern const std::array<std::string_view, 12> PictureExtensions;

void ParseURL(const std::string& URL, TURLComponents& Components);
// Resolves Relative against Base; Components receives the resolved parts.
void CombineURL(const std::string& Base, const std::string& Relative, TURLComponents& Components,
                std::string& Result);
// S begins with one of the schemes followed by ":" or with "www" (any case).
bool HasURLScheme(const std::string& S);
bool LooksLikeURL(const std::string& S);
// S with "http://" in front when it has no scheme.
void AddHttpPrefix(const std::string& S, std::string& Result);

// What opening a hyperlink needs of the document dispatcher, the options, the
// clipboard and the picture formats. The default host knows no open document
// and opens nothing in the program.
class THyperlinkHost {
 public:
  virtual ~THyperlinkHost() = default;
  // Brings the window of an open document of that file to the front; false
  // when no open document has that file (compared as full paths).
  virtual bool ActivateOpenDocument(const std::string& /*FileName*/) { return false; }
  // The load-and-save option that opens linked documents in the program.
  virtual bool OpenLinkedDocumentsInProgram() { return false; }
  virtual void OpenDocumentInProgram(const std::string& /*FileName*/) {}
  // Ext is lower case with its dot (".png").
  virtual bool IsPictureExtension(const std::string& Ext);
  // Places the text on the clipboard; false when it could not (the default
  // host has no clipboard).
  virtual bool PutTextOnClipboard(const std::string& /*Text*/) { return false; }
};
// Sets the host (null: the default one); returns the previous one. Not owned.
THyperlinkHost* SetHyperlinkHost(THyperlinkHost* Host);

// The folder of the program's own help pages: a file: address of an existing
// file inside it opens without the security question (its anchor and query
// aside, after its escapes are decoded and "." and ".." resolved). Empty: none.
void SetTrustedPagesFolder(const std::string& Folder);

// Opens a hyperlink target. Web addresses (http, https, or "www" without a
// scheme) and e-mail addresses go to the shell directly; every other link,
// a file or an address of any other scheme, asks the optional security
// question first and opens only on Yes.
void OpenHyperlink(const std::string& Target);

// The extension, upper-cased, is ".LNK".
bool IsShortcutFile(const std::string& FileName);

// Shortcuts. On this desktop a shortcut is a desktop entry file (the
// freedesktop.org format, UTF-8 text) under whatever name the program gives
// it (".lnk" for the favourites): "Type=Link" with a "file:" URL for a
// document or folder, "Type=Application" with an "Exec" line for a program
// (an executable file); "Path" holds the working folder, "Comment" the
// description, and the arguments are kept as they were given in
// "X-Quillora-Arguments" (for a program they are also split into "Exec", as
// a command line). A symbolic link is read as a shortcut to what it points at.
//
// The target of a shortcut: arguments that begin with "%" are a stored
// folder path (EncodeFolderPath) and are decoded instead; a file that is no
// readable shortcut gives its own name.
void ResolveShortcut(const std::string& LinkFile, std::string& Target);
// Writes a shortcut (atomically); Arguments and Description may be empty and
// are then left out. False when the file cannot be written.
bool CreateShortcut(const std::string& LinkFile, const std::string& Target, const std::string& Arguments,
                    const std::string& WorkDir, const std::string& Description);
// The address of an internet shortcut: the rest of its first line that begins
// with "URL=". The lines of Text are searched when Text is not empty (URL
// starts as Text), else those of the file FileName (URL starts empty).
void ReadInternetShortcutURL(const std::string& FileName, const std::string& Text, std::string& URL);

// The desktop's folder chooser, owned by the application's main window, with
// Title (interface text) as its text. It opens on the folder part of Folder
// (Folder without its last "/" and what follows; the root stays "/"). True
// with Folder set to the chosen folder; false on Cancel, Folder unchanged.
bool BrowseForFolder(const std::string& Title, std::string& Folder);
