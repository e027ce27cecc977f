#pragma once
// The list operation kinds and the list queries of paste, the side pane and
// the list commands. A paragraph belongs to a list through its paragraph
// format (list id and level); a style that carries a list controls the
// lists of its paragraphs, which these operations leave alone. Every change
// goes through the format workers and the list steps; the numbers follow
// from the renumbering.
//
// Arguments as the dispatcher passes them:
//   okApplyList (52)         TAutoList*                  the list to apply to the selection (a new
//                                                        definition joins the document's lists)
//   okRemoveList (53)        none                        list formatting off in the selection
//   okDeleteList (54)        TAutoList*                  the list off everywhere
//   okApplyListTemplate (55) TAutoList*                  a new list copied from this one
//   okManualList (56)        TAutoList*                  the list's labels become text
//   okListLevel (58)         std::uint8_t* grow          labels one step larger (1) or smaller (0);
//                                                        TOperationArgs::OutByte tells whether any changed
//   okReplaceList (59)       TAutoList* new definition, TAutoList* list
#include <cstdint>
#include <string>

class TDoc;
class TAutoList;
class TCompoundFragment;
class TStyle;

// The paragraphs of a list, one fragment each (offset 0 to the text's
// length), in document order. Which: 0 main text and notes, 3 headers and
// footers, any other value all. The caller releases the result.
TCompoundFragment* GetListParagraphs(const TDoc& Doc, const TAutoList& List, std::int32_t Which);
// Every paragraph of the list at Level (any level with 0x80000000 or for a
// one-level list) lies inside the selection (or is the caret's); false for
// a list without paragraphs.
bool IsWholeListSelected(const TDoc& Doc, const TAutoList& List, std::int32_t Level);
// Some style of the document refers to the list.
bool IsListUsedByStyle(const TDoc& Doc, const TAutoList& List);
// Per level, the paragraph format common to the list's paragraphs at that
// level (style, list and level unset) and the paragraph-mark formatting they
// have in common; levels without paragraphs stay unset.
struct TParFormat;
struct TCharFormat;
void GetListLevelFormats(const TDoc& Doc, const TAutoList& List, TParFormat (&ParFormats)[9],
                         TCharFormat (&CharFormats)[9]);
// Both paragraph indices are valid, A is in a list and B in the same one.
bool SameListAsPar(const TDoc& Doc, std::int32_t A, std::int32_t B);
// True when the list formatting of the current paragraphs may be changed
// directly; when their style controls a list, says so, offers the style's
// list dialog and answers false.
bool CheckStyleListFormat(TDoc& Doc);
// Edits the list of style StyleIndex through the list dialog.
void EditStyleListFormat(TDoc& Doc, std::int32_t StyleIndex);
// An existing list that the paragraphs of Fragments (nil: the selection or
// the caret's paragraph) can join; nil when none.
TAutoList* FindContinuableList(TDoc& Doc, const TAutoList* List, const TCompoundFragment* Fragments);
// After a paste: every list the operation created (TDoc::ListsExtra) joins a
// continuable neighbour list; the created lists are forgotten.
void JoinPastedLists(TDoc& Doc);
// Kind 58's work: whether a step would change a label size; with Record the
// steps are recorded in the open operation.
bool StepListLabelSize(TDoc& Doc, bool Grow, bool Record);

// The list dialog of a style, filled by the dialogs: true when confirmed,
// with List and Level the chosen list (a new one is the caller's) and level
// (nil: no list). Style is the style being edited and StyleIndex its place
// in its style list (the lists of the list's other styles are offered).
struct TListDialogHooks {
  bool (*ShowListDialog)(TDoc& Doc, const std::string& Caption, std::int32_t FirstLevel, TAutoList*& List,
                         std::int32_t& Level, TStyle* Style, std::int32_t StyleIndex) = nullptr;
};
TListDialogHooks& ListDialogHooks();

// Installs the list workers, RenumberLists as the document's renumbering,
// and the envelope and hyphenation workers (Envelope.h, Hyphenation.h).
void RegisterListWorkers();
