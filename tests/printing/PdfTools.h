#pragma once
// Reading printed PDF files back with poppler's tools: page boxes and text.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace printtest {

inline std::string run(const std::string& Command) {
  std::string out;
  if (FILE* p = ::popen(Command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The MediaBox of every page as "W x H" in whole points.
inline std::vector<std::string> mediaBoxes(const std::filesystem::path& Pdf) {
  std::vector<std::string> boxes;
  const std::string info = run("pdfinfo -box -f 1 -l 100000 '" + Pdf.string() + "' 2>/dev/null");
  std::size_t at = 0;
  while ((at = info.find("MediaBox:", at)) != std::string::npos) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::size_t colon = info.find(':', at);
    std::sscanf(info.c_str() + colon + 1, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1);
    boxes.push_back(std::to_string(static_cast<long>(x1 - x0 + 0.5)) + " x " +
                    std::to_string(static_cast<long>(y1 - y0 + 0.5)));
    at = colon;
  }
  return boxes;
}

// The text of the file, pages separated by form feeds.
inline std::string text(const std::filesystem::path& Pdf) {
  return run("pdftotext -layout '" + Pdf.string() + "' - 2>/dev/null");
}

// The numbers following "Page " in Text, in order, separated by spaces.
inline std::string headerNumbers(const std::string& Text) {
  std::string numbers;
  for (std::size_t p = Text.find("Page "); p != std::string::npos; p = Text.find("Page ", p + 1)) {
    std::size_t e = p + 5;
    while (e < Text.size() && Text[e] >= '0' && Text[e] <= '9') ++e;
    if (e == p + 5) continue;
    numbers += (numbers.empty() ? "" : " ") + Text.substr(p + 5, e - p - 5);
  }
  return numbers;
}

}  // namespace printtest
