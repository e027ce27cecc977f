#pragma once
// Decoding of bilevel image data coded by the fax recommendations T.4 (Group 3,
// one- and two-dimensional) and T.6 (Group 4), as TIFF files carry it.
//
// Rows are W bits, padded to whole bytes, 1 for white and 0 for black, most
// significant bit first. Bit positions count from the first byte of Data;
// FillOrder 2 takes the bits of each byte least significant first. The
// decoders never read past DataSize bytes (missing bits read as 0) and never
// write past the row.
#include <cstdint>

// Decodes one one-dimensionally coded row starting at bit Position; returns the new bit position.
std::int64_t DecodeRow1D(std::uint8_t* Row, const std::uint8_t* Data, std::int64_t DataSize, std::int32_t W,
                         std::int32_t FillOrder, std::int64_t Position);
// One one-dimensional row (modified Huffman, TIFF compression 2) starting at the
// first bit of Data; returns the bytes used (rows start on byte boundaries).
std::int64_t DecodeRowMH(std::uint8_t* Row, const std::uint8_t* Data, std::int64_t DataSize, std::int32_t W,
                         std::int32_t FillOrder);
// Decodes one row that may be two-dimensionally coded, starting at bit
// Position; afterwards the row is copied into Reference (the previous row of
// the strip, all white at the start of a strip). Returns the new bit position.
std::int64_t DecodeRow2D(std::uint8_t* Row, const std::uint8_t* Data, std::int64_t DataSize, std::int32_t FillOrder,
                         std::int64_t Position, std::uint8_t* Reference, std::int32_t W);

// Bytes in one row of W pixels.
inline std::int32_t FaxRowBytes(std::int32_t W) { return (W + 7) / 8; }
