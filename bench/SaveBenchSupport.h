#pragma once
// What the save benchmarks share: the 50 MB document of the RTF load
// benchmark (RtfBenchFile.h), loaded once per run with messages answered
// quietly and every document format and picture codec registered, and the
// save options that take its whole main text.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/RtfBenchFile.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "document/layout/Layout.h"
#include "files/SaveDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/images/PictureClasses.h"

namespace bench {

// Prepare runs once, before the load (for services a benchmark installs).
inline TDoc& SaveBenchDocument(const std::function<void()>& Prepare = {}) {
  static TDoc* doc = [&] {
    struct TQuietHost : TMessageBoxHost {
      TModalResult RunMessageDialog() override { return mrCancel; }
    };
    static TQuietHost host;
    SetMessageBoxHost(&host);
    FileServices().Quiet = true;
    RegisterDocumentFormats();
    RegisterCodecPictureFormats();
    if (Prepare) Prepare();
    auto* d = new TDoc(true);
    TDocOpeningOptions o;
    o.FileName = RtfBenchFile();
    o.Format = dfDetect;
    if (!LoadDocument(*d, o)) {
      std::fprintf(stderr, "the benchmark file did not load\n");
      std::exit(1);
    }
    return d;
  }();
  return *doc;
}

// Lays the document out into pages when it is not yet, as a document open
// in its window is; the seconds it took (0 when it already was).
inline double LayOutOnce(TDoc& Doc) {
  const auto start = std::chrono::steady_clock::now();
  PaginateIfNeeded(Doc);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A copy of the whole main text in Format.
inline TDocSavingOptions WholeMainTextCopy(TDoc& Doc, TDocFormat Format) {
  TDocSavingOptions o;
  o.Format = Format;
  o.Flags = soCopy;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = Doc.GetPar(last)->GetLength();
  return o;
}

}  // namespace bench
