#pragma once
// The text of an HTML fragment, as a clipboard that offers only a web page
// (text/html, no plain text) is read as text: tags dropped, blocks and line
// breaks as CR LF, table cells apart by tabs, runs of blanks as one space,
// character references decoded; scripts, styles, comments and the head left
// out.
#include <string>
#include <string_view>

std::u16string HtmlToText(std::string_view Html);
