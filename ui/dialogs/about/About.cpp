// The About box.
#include "ui/dialogs/about/About.h"

#include "core/Exceptions.h"
#include "core/ui/Scaling.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

// Supplies the text and picture of a modal box. Loading the form fills its label once from
// AboutText, which formats the constants below, while each repaint loads the picture from the
// resources again and draws it over what the base class painted.
constexpr const char* ProgramName = "Quillora Word Processor";
constexpr const char* ProgramVersionText = "3.2.14.0";
// Only AboutText reads this, so changing it alters the wording and no encryption.
constexpr int CipherStrength = 256;

}  // namespace

const TClassInfo& TAboutForm::StaticClass() {
  static const TClassInfo info{"TAboutForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TAboutForm::TAboutForm(TComponent* AOwner) : TFormEx(AOwner) {}

void TAboutForm::AfterLoad() {
  TFormEx::AfterLoad();
  Lbl = FindComponentAs<TLabel>("Lbl");
  if (Lbl) Lbl->SetText(AboutText());
}

void TAboutForm::Paint() {
  TFormEx::Paint();
  TPNGImage picture;
  try {
    LoadPngResource("ABOUT", picture);
  } catch (...) {
    return;  // a form without its picture is still an About box
  }
  const std::int32_t x = ScaleUI(10), y = ScaleUI(10);
  // Corner and size are scaled alike: at 150% a picture 100 pixels wide starts at 15 and ends at
  // 165.
  const RECT where{x, y, x + ScaleUI(picture.GetWidth()), y + ScaleUI(picture.GetHeight())};
  Canvas->DrawStretched(where, &picture);
}

std::string AboutText() {
  return FormatMessage("%s (version %s)\rCipher strength: %d-bit", ProgramName, ProgramVersionText, CipherStrength) +
         "\r\r"
         "Documents are encrypted with XChaCha20-Poly1305 and their passwords hashed with Argon2id, both of the "
         "libsodium library.\r\r"
         "JPEG pictures are read and written with the Independent JPEG Group's JPEG library.\r\r"
         "Compression uses the zlib library by Jean-loup Gailly and Mark Adler.";
}

void ShowAboutDialog() { ExecuteDialogClass<TAboutForm>(); }
