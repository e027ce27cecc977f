#pragma once
// TSharedParFormat: a paragraph's hold on its paragraph format. Equal formats
// are kept once: a record in the intern table, counted by the paragraphs that
// hold it and never changed while it is there. A paragraph that changes its
// format in place gets a record of its own first (copy on write); assigning a
// whole format, or Share (as a load ends), makes it share again. Every
// paragraph with the default format holds the one default record. The model
// lives on the main thread, and so do these records: nothing here locks.
#include <cstdint>

#include "document/model/Formats.h"

class TSharedParFormat {
 public:
  // One paragraph format and the number of holders; an interned record is
  // in the table and shared, any other belongs to its one holder.
  struct TRecord {
    TParFormat Format;
    std::uint32_t Uses;
    bool Interned;
  };

  TSharedParFormat();  // holds the default record
  ~TSharedParFormat() { Release(Rec); }
  TSharedParFormat(const TSharedParFormat&) = delete;
  TSharedParFormat& operator=(const TSharedParFormat&) = delete;

  const TParFormat& Get() const { return Rec->Format; }
  // The format to change in place: a record of the holder's own.
  TParFormat& Edit() { return Rec->Uses == 1 && !Rec->Interned ? Rec->Format : MakeOwn(); }
  // Holds Format, shared with the holders of an equal one.
  void Set(const TParFormat& Format);
  // After changes in place: shares the record's format with the holders of
  // an equal one (the own record goes when there is one).
  void Share();
  // Back to the default record.
  void Reset();

 private:
  TRecord* Rec;

  TParFormat& MakeOwn();
  static void Release(TRecord* Record);
};

// The number of records in the intern table, the default one included.
std::int32_t SharedParFormatCount();
