// Writes the built-in documents NORMAL.rtf, PLAIN.rtf and INDEXPREVIEW.rtf
// (the index dialog's sample) into a folder
// (resources/data/DOCTEMPLATE when run from the source root):
//   make_templates resources/data/DOCTEMPLATE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "document/model/Formats.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Formatting.h"
#include "tools/TemplateDocuments.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_templates FOLDER\n";
    return 2;
  }
  InitFormatRecords(1033);
  RegisterDocumentFormats();
  RegisterFormattingWorkers();
  for (const char* name : {"NORMAL", "PLAIN", "INDEXPREVIEW"}) {
    const std::string rtf = BuildTemplateRtf(name);
    const std::string path = std::string(argv[1]) + "/" + name + ".rtf";
    std::ofstream out(path, std::ios::binary);
    if (rtf.empty() || !out.write(rtf.data(), static_cast<std::streamsize>(rtf.size()))) {
      std::cerr << "make_templates: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
