#pragma once
// Envelopes: the choices of the Envelopes dialog, the envelope sizes it
// offers, its checks, the envelope sections added to a document, and
// envelope printing (each envelope placed on the printer's paper by the feed
// method: how the envelope enters the printer).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinGeometry.h"
#include "printing/AddressBook.h"

class TDoc;
struct TPrintJob;
struct TEnvelopeOptions;

// The dialog's three modes.
enum class TEnvelopeMode : std::uint8_t { Single, Multiple, Selected };

// What the envelopes are made of (the sizes, positions and the return
// address come from the envelope options).
struct TEnvelopeChoice {
  TEnvelopeMode Mode = TEnvelopeMode::Single;
  std::u16string Delivery;  // Single: the delivery memo
  TEnvAddressList Addresses;  // Multiple: the chosen addresses
};

// ---- sizes and positions ----------------------------------------------------------

// The first and last envelope of the paper sizes.
constexpr std::int32_t FirstEnvelopeSize = 13, LastEnvelopeSize = 34;
// Lengths and positions the dialog accepts: sides 1 to 22 inches (twips),
// positions in hundredths of a percent.
constexpr std::int32_t MinEnvelopeSide = 1440, MaxEnvelopeSide = 31680;
constexpr std::int32_t MaxLeftPosition = 8000, MinDeliveryTop = 4000, MaxDeliveryTop = 8000, MaxReturnTop = 2000;

// The size list: the envelope names in landscape form, and "custom" at the
// end when Width x Height is none of them; Selected is the entry that matches.
std::vector<std::string> EnvelopeSizeItems(std::int32_t Width, std::int32_t Height, std::int32_t& Selected);
// A listed size chosen (0-based entry): Width the longer side, Height the shorter.
void ChooseEnvelopeSize(TEnvelopeOptions& Options, std::int32_t Item);

// Where an envelope of W x H device pixels goes on a physical page of PW x PH.
POINT EnvelopeFeedOffset(std::uint8_t FeedMethod, bool FaceUp, std::int32_t W, std::int32_t H, std::int32_t PW,
                         std::int32_t PH);
// The feed method puts the envelope in landscape on the paper (3, 4 and 5).
bool FeedsLandscape(std::uint8_t FeedMethod);

// ---- checks -----------------------------------------------------------------------

// The control a check sends the focus to.
enum class TEnvelopeField : std::uint8_t {
  None, Delivery, Addresses, Return, Width, Height, DeliveryLeft, DeliveryTop, ReturnLeft, ReturnTop
};
struct TEnvelopeProblem {
  TEnvelopeField Field = TEnvelopeField::None;
  std::string Message;  // empty for the edits: they say what is wrong themselves
};
// The first problem of the choice before previews, printing and adding:
// the addresses, the return address, then the six edits (Valid: which of
// them hold a valid value, in the order Width, Height, delivery left and
// top, return left and top).
TEnvelopeProblem CheckEnvelopeChoice(const TEnvelopeChoice& Choice, bool OmitReturn, const std::u16string& Return,
                                     const bool (&Valid)[6]);

// ---- envelopes in documents -------------------------------------------------------

// The envelope sections of the choice at the caret of Doc: one operation per
// envelope, chained so that one undo removes them all. NewDocument: Doc was
// made for the envelopes. Not for printing selected envelopes.
void AddEnvelopes(TDoc& Doc, const TEnvelopeChoice& Choice, bool NewDocument);

// The return address of the options (line breaks decoded), empty when omitted.
std::u16string EnvelopeReturnAddress();

// ---- printing ---------------------------------------------------------------------

// Prints the envelopes of the choice (for Selected: the pages of Doc's
// selection, or its current page). False when nothing was printed
// (cancelled, or a failure that was reported).
bool PrintEnvelopes(const TEnvelopeChoice& Choice, TDoc* Doc);

// The smallest paper of the printer that holds the envelope and the
// orientation of the feed method, in Settings; the physical page in device
// pixels is then read from the DC. (Exposed for the tests.)
void SetEnvelopePaper(TPrintJob& Job, std::int32_t Width, std::int32_t Height);

// What envelope printing asks of the program around it; tests replace it.
struct TEnvelopeHooks {
  // The reduced print dialog: the printer, copies and collation in Job; false when cancelled.
  std::function<bool(TPrintJob& Job)> ShowEnvelopePrintDialog;
};
TEnvelopeHooks& EnvelopeHooks();
