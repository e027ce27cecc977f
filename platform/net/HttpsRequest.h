// One HTTPS GET request on libcurl: the transport under the download service.
// Only https is spoken: the peer's certificate and host name are checked,
// redirects are followed only to https (at most 5), and the body is handed to
// the caller piece by piece, never held whole. A request is made with the
// environment's proxy settings or with none (the two connection types).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the server said about the body, known before its first byte.
struct THttpsAnswer {
  long Status = 0;                  // 200 whole, 206 partial
  std::int64_t ContentLength = -1;  // of this answer's body; -1 unknown
  std::int64_t RangeStart = 0;      // first byte of a 206 answer
  std::string ETag, LastModified;   // validators for a later If-Range
};

enum class THttpsOutcome : std::uint8_t {
  Complete,       // the whole body arrived (as long as announced)
  CannotConnect,  // no connection, no name, no proxy: nothing was received
  Broken,         // the connection ended early; what arrived is good to keep
  Refused,        // certificate, protocol, redirect or an answer other than 200/206
  TooLarge,       // the body is (or grew) above the cap
  Stopped,        // the receiver stopped the transfer
};

struct THttpsRequest {
  std::string Url;                 // "https://..." (anything else is refused)
  bool Direct = false;             // false: the environment's proxy; true: no proxy
  std::int64_t ResumeFrom = 0;     // above 0: ask for the bytes from here on
  std::string IfRange;             // the validator the partial bytes came with
  std::int64_t MaxBytes = 256LL << 20;  // cap of the whole file
  std::string Agent = "Quillora Word Processor";
  // Called once, with the final answer's headers, before any body byte;
  // returning false stops the transfer.
  std::function<bool(const THttpsAnswer&)> OnAnswer;
  // Called for every piece of the body; returning false stops the transfer.
  std::function<bool(const char* Data, std::size_t Size)> OnData;
};

struct THttpsResult {
  THttpsOutcome Outcome = THttpsOutcome::CannotConnect;
  THttpsAnswer Answer;
  std::int64_t Received = 0;  // body bytes handed to OnData
  std::string Error;          // for a log or a message, empty when complete
};

THttpsResult PerformHttpsRequest(const THttpsRequest& Request);

// Whether a transport exists (libcurl initialised with TLS support).
bool HttpsAvailable();

// Tests only: trust the certificates of this PEM file instead of the system's
// (empty: the system's again). Nothing in the program calls it.
void SetHttpsTrustForTesting(const std::string& CaFile);
