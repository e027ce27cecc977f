#pragma once
// The instructions of an index: the XE field of one entry and the INDEX field
// of the index itself, written from the choices of the index dialogs, and
// the check of an entry's text. ParseXEInstruction and ParseIndexInstruction
// (Field.h) read them back.
#include <cstdint>
#include <string>
#include <string_view>

#include "document/model/Field.h"

// What an entry's page number refers to.
enum TXEReference : std::uint8_t { xrCurrentPage = 0, xrCrossReference = 1, xrPageRange = 2 };

// "XE" and the entry text as typed, then the cross-reference text ("\t") or
// the bookmark of a page range ("\r") as Reference says, then "\b" and "\i";
// every text escaped and quoted.
void BuildXEInstruction(const TXEOptions& Options, TXEReference Reference, std::u16string& Instruction);

// An entry text whose subentries are all named: with its blanks removed it
// neither starts nor ends with a colon nor holds two colons in a row.
bool IsValidIndexEntryText(std::u16string_view Text);

// "INDEX", the column count ("\c", only when columns are allowed and above
// 0), headings ("\h \"A\""), run-in ("\r") or right-aligned numbers with
// their leader ("\e" with a tab, "\y" and the leader code plus 1), and the
// language ("\z").
void BuildIndexInstruction(const TIndexOptions& Options, bool ColumnsAllowed, std::u16string& Instruction);
