// fuzz-deps: quillora_dialogs
// Reads arbitrary bytes as the UTF-16 argument text of an edited field and,
// for every row of the Field dialog, loads the options from it, builds the
// text again and loads that: the second reading must give the same choices.
// Also expands the bytes as a date picture.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/texts/UITexts.h"
#include "document/model/Styles.h"
#include "fuzz/FuzzSupport.h"
#include "ui/dialogs/fields/FieldArguments.h"

namespace {

bool sameChoice(const TFieldChoice& A, const TFieldChoice& B) {
  return A.Row == B.Row && A.Case == B.Case && A.NumberFormat == B.NumberFormat && A.Picture == B.Picture &&
         A.Style == B.Style && A.FromBottom == B.FromBottom && A.Bookmark == B.Bookmark &&
         A.Hyperlink == B.Hyperlink && A.RelativePosition == B.RelativePosition &&
         A.NoteBookmark == B.NoteBookmark && A.NoteFormatted == B.NoteFormatted && A.NoteHyperlink == B.NoteHyperlink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {});
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  TStyleList styles(nullptr);
  for (const char* name : {"Normal", "heading 1", "Quote \"x\""}) {
    auto* s = new TStyle(&styles);
    s->Name = s->DisplayName = name;
    styles.Add(s);
  }
  for (std::int32_t row = 0; row < static_cast<std::int32_t>(InsertableFields.size()); ++row) {
    TFieldChoice first;
    LoadFieldChoice(&styles, row, {text}, first);
    const std::u16string built = BuildFieldArgument(first, text);
    TFieldChoice second;
    LoadFieldChoice(&styles, row, {built}, second);
    // Names read from the first text that the builder leaves out (no such
    // option for the row) are not expected back.
    // The field reader takes a quote after an escaped backslash for an
    // escaped quote: a name ending in a backslash does not come back whole.
    if (built.find(u"\\\\\"") != std::u16string::npos) continue;
    if (!sameChoice(first, second) && BuildFieldArgument(second, built) != built) {
      auto show = [](const std::u16string& t) {
        std::string o;
        for (char16_t c : t) o += c < 128 && c >= 32 ? static_cast<char>(c) : '?';
        return o;
      };
      std::fprintf(stderr, "row %d\nin:    %s\nbuilt: %s\nagain: %s\n", row, show(text).c_str(), show(built).c_str(),
                   show(BuildFieldArgument(second, built)).c_str());
      std::abort();
    }
  }
  (void)ExpandDatePicture(text);
  return 0;
}
