#pragma once
// The envelope section: at the start of a section the envelope takes a
// section of its own before what follows the caret; after text (the end of
// the document, the last envelope) it begins a new section after it. It has
// the envelope's page size, empty headers
// and footers, and the delivery and return addresses laid out in the styles
// "Envelope Address" and "Envelope Return". Those styles come from the
// envelope options' template text, or from the built-in template
// "ENVADDRFNT" (type "DOCTEMPLATE") when that text is empty or broken.
//
// okEnvelope (49) takes: const std::string* delivery address,
// const std::string* return address (8-bit text in the ANSI code page, lines
// separated by CR LF; nil or empty when omitted), std::uint8_t* keep-section
// flag (1: an empty first paragraph of a section may take the envelope), and
// optionally std::uint8_t* UTF-8 flag (1: the two texts are UTF-8 instead).
#include <cstdint>

class TDoc;

// The pages at the end of the laid-out document (page 0 never counted) that
// hold an envelope-style paragraph, counted from the last page back to the
// first without one.
std::int32_t CountEnvelopePages(TDoc& Doc);

// A line of the laid-out page holds an envelope-style paragraph.
bool PageHoldsEnvelope(TDoc& Doc, std::int32_t Page);

void RegisterEnvelopeWorker();
