#pragma once
// The documents behind the built-in templates: "NORMAL" is a new document of
// the engine (its default page, font and Normal style); "PLAIN" is the same
// in Courier New with no space around paragraphs; "INDEXPREVIEW" is the
// sample whose index the index dialog previews. tools/make_templates writes
// them as RTF into resources/data/DOCTEMPLATE/, and a test checks that the
// committed files are what it writes.
#include <string>

// The RTF of the built-in document Resource ("NORMAL", "PLAIN" or
// "INDEXPREVIEW"); empty for
// another name. Needs the document formats registered and the format records made.
std::string BuildTemplateRtf(const std::string& Resource);
