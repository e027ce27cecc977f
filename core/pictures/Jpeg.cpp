/*
 * Turns JPEG bytes into a raster and a raster into JPEG bytes. TDecompressor and TCompressor own
 * the libjpeg state; the Guarded functions move it forward and return false after a library error,
 * which the caller turns into EFormatError or, once decoding is past the header, into a false
 * result. Decoding runs in a fixed order: header, output format, output size, memory check, start,
 * rows in batches, finish. Encoding sets the destination and picture fields before the start, then
 * feeds one row at a time, while TJpegDestination gathers the bytes in the caller's vector.
 */
#include "core/pictures/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

// How libjpeg is kept in its box: the error manager's error_exit stores the
// message and longjmps to the jmp_buf that the innermost guard set. Each guard
// is a small function that calls setjmp and then one library function, and
// holds no object with a destructor, so the jump skips nothing that C++ would
// have to clean up. The structures themselves live in RAII holders one frame
// further out, which destroy them whatever happened.

namespace {

// A JPEG of more scans than this is refused: each scan re-reads the whole
// picture, so a file of many small scans would take very long to decode.
constexpr int kMaxScans = 1000;
constexpr std::size_t kOutputBufferSize = 64 * 1024;

// Info.err points at Manager, and the callbacks cast that pointer back to reach Jump and Message.
// Jump is valid only while the guard that last filled it is still running.
struct TJpegErrors {
  jpeg_error_mgr Manager;  // first: libjpeg sees only this part
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// libjpeg relies on error_exit not returning, hence the jump. The message is stored first, for
// ThrowJpegError to pick up after the guard has returned false.
void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  errors->Manager.format_message(info, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// Warnings (corrupt data that libjpeg decodes past) are not printed.
void OutputMessage(j_common_ptr) {}

// libjpeg calls this from inside guarded calls, so Jump is set when the limit is hit. Scan 1000
// still passes, scan 1001 ends the decoding.
void Progress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    std::snprintf(errors->Message, sizeof errors->Message, "JPEG file has more than %d scans", kMaxScans);
    std::longjmp(errors->Jump, 1);
  }
}

void InitErrors(TJpegErrors& errors) {
  // This fills in the default handlers, so the two replacements have to come after it.
  jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = ErrorExit;
  errors.Manager.output_message = OutputMessage;
  errors.Message[0] = '\0';
}

[[noreturn]] void ThrowJpegError(const TJpegErrors& errors) {
  throw EFormatError(errors.Message[0] ? errors.Message : "JPEG error");
}

// ---- Guards: setjmp, one library call, nothing with a destructor. ----

bool GuardedCreate(jpeg_decompress_struct* info, TJpegErrors* errors) {
  // setjmp returns 0 when called and 1 when a callback jumps back here, so a failure comes out as
  // false. Each guard has to fill Jump anew, because jumping into a function that has already
  // returned is undefined.
  if (setjmp(errors->Jump)) return false;
  // Creation clears the structure but keeps err, so err must be set before this call and fields
  // such as progress after it.
  jpeg_create_decompress(info);
  return true;
}

bool GuardedReadHeader(jpeg_decompress_struct* info, TJpegErrors* errors, const std::uint8_t* data,
                       std::size_t size) {
  if (setjmp(errors->Jump)) return false;
  // The source keeps a pointer to data and copies nothing: the bytes must stay alive until
  // decoding is over.
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  // TRUE demands a picture, so a file holding only tables is an error.
  jpeg_read_header(info, TRUE);
  return true;
}

bool GuardedCalcOutput(jpeg_decompress_struct* info, TJpegErrors* errors) {
  if (setjmp(errors->Jump)) return false;
  jpeg_calc_output_dimensions(info);
  return true;
}

bool GuardedStart(jpeg_decompress_struct* info, TJpegErrors* errors) {
  if (setjmp(errors->Jump)) return false;
  // The memory source never suspends, so the result needs no check. A file of several scans is
  // read in here, with Progress counting them.
  jpeg_start_decompress(info);
  return true;
}

bool GuardedReadRows(jpeg_decompress_struct* info, TJpegErrors* errors, JSAMPARRAY rows, JDIMENSION count,
                     JDIMENSION* read) {
  // After a jump *read has not been written, so the caller must set it beforehand.
  if (setjmp(errors->Jump)) return false;
  *read = jpeg_read_scanlines(info, rows, count);
  return true;
}

bool GuardedFinish(jpeg_decompress_struct* info, TJpegErrors* errors) {
  if (setjmp(errors->Jump)) return false;
  jpeg_finish_decompress(info);
  return true;
}

bool GuardedCreate(jpeg_compress_struct* info, TJpegErrors* errors) {
  if (setjmp(errors->Jump)) return false;
  jpeg_create_compress(info);
  return true;
}

bool GuardedStartCompress(jpeg_compress_struct* info, TJpegErrors* errors) {
  if (setjmp(errors->Jump)) return false;
  // Needs in_color_space and input_components, and sets up three components for RGB input. It also
  // resets the sampling factors, so they are assigned after it and before the start.
  jpeg_set_defaults(info);
  jpeg_set_quality(info, 90, TRUE);
  // Factors of 2 against 1 mean that one sample of each colour component covers a block of 2 by 2
  // pixels.
  info->comp_info[0].h_samp_factor = 2;
  info->comp_info[0].v_samp_factor = 2;
  for (int i = 1; i < 3; ++i) {
    info->comp_info[i].h_samp_factor = 1;
    info->comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(info, TRUE);
  return true;
}

bool GuardedWriteRow(jpeg_compress_struct* info, TJpegErrors* errors, JSAMPROW row) {
  if (setjmp(errors->Jump)) return false;
  jpeg_write_scanlines(info, &row, 1);
  return true;
}

bool GuardedFinishCompress(jpeg_compress_struct* info, TJpegErrors* errors) {
  if (setjmp(errors->Jump)) return false;
  jpeg_finish_compress(info);
  return true;
}

// ---- Holders ----

class TDecompressor {
 public:
  explicit TDecompressor(std::int64_t maxBytes) {
    std::memset(&Info, 0, sizeof Info);
    InitErrors(Errors);
    Info.err = &Errors.Manager;
    if (!GuardedCreate(&Info, &Errors)) ThrowJpegError(Errors);
    created_ = true;
    // Limits libjpeg's own working memory, not the raster. The field is a long, which may have 32
    // bits, so a cap of 4 GiB is passed as 2147483647.
    Info.mem->max_memory_to_use = static_cast<long>(std::min<std::int64_t>(maxBytes, INT32_MAX));
    std::memset(&progress_, 0, sizeof progress_);
    progress_.progress_monitor = Progress;
    Info.progress = &progress_;
  }
  ~TDecompressor() {
    // Destroying is allowed in any state, so a decode that was broken off needs no finish or abort
    // first.
    if (created_) jpeg_destroy_decompress(&Info);
  }
  // Info points into this very object (Errors, progress_), and a copy would release the same
  // libjpeg memory a second time.
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;

  void ReadHeader(const std::uint8_t* data, std::size_t size) {
    if (!GuardedReadHeader(&Info, &Errors, data, size)) ThrowJpegError(Errors);
  }

  jpeg_decompress_struct Info;
  TJpegErrors Errors;

 private:
  jpeg_progress_mgr progress_;
  bool created_ = false;
};

// The compressor's output: a 64 KB buffer emptied into a growing byte vector.
struct TJpegDestination {
  jpeg_destination_mgr Manager;  // first
  std::vector<std::uint8_t>* Out;
  JOCTET Buffer[kOutputBufferSize];
};

// Exceptions stop here because they must not travel through libjpeg's C frames. The callers raise
// a libjpeg error instead, after the vector operation is over.
bool AppendOutput(TJpegDestination* dest, std::size_t count) {
  try {
    dest->Out->insert(dest->Out->end(), dest->Buffer, dest->Buffer + count);
    return true;
  } catch (...) {
    return false;
  }
}

void InitDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<TJpegDestination*>(info->dest);
  dest->Manager.next_output_byte = dest->Buffer;
  dest->Manager.free_in_buffer = kOutputBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  auto* dest = reinterpret_cast<TJpegDestination*>(info->dest);
  // Takes the whole buffer whatever free_in_buffer says, as libjpeg's contract for this callback
  // requires. ERREXIT1 ends in ErrorExit and does not return.
  if (!AppendOutput(dest, kOutputBufferSize)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  dest->Manager.next_output_byte = dest->Buffer;
  dest->Manager.free_in_buffer = kOutputBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* dest = reinterpret_cast<TJpegDestination*>(info->dest);
  // Only the used part is left to append: with 60000 bytes free, that is 65536 - 60000 = 5536
  // bytes.
  if (!AppendOutput(dest, kOutputBufferSize - dest->Manager.free_in_buffer)) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
}

class TCompressor {
 public:
  TCompressor() {
    std::memset(&Info, 0, sizeof Info);
    InitErrors(Errors);
    Info.err = &Errors.Manager;
    if (!GuardedCreate(&Info, &Errors)) ThrowJpegError(Errors);
    created_ = true;
  }
  ~TCompressor() {
    if (created_) jpeg_destroy_compress(&Info);
  }
  TCompressor(const TCompressor&) = delete;
  TCompressor& operator=(const TCompressor&) = delete;

  jpeg_compress_struct Info;
  TJpegErrors Errors;

 private:
  bool created_ = false;
};

// Product of two 0..255 values scaled back to 0..255, rounded to nearest by the 127: 200 and 128
// give (25600 + 127) / 255 = 100, and a factor of 255 leaves the other value as it is.
std::uint8_t Scale255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

}  // namespace

TJpegHeader ReadJpegHeader(const std::uint8_t* data, std::size_t size) {
  TJpegHeader header;
  if (size == 0) return header;
  TDecompressor d(DefaultMaxRasterBytes);
  d.ReadHeader(data, size);
  header.Width = static_cast<std::int32_t>(d.Info.image_width);
  header.Height = static_cast<std::int32_t>(d.Info.image_height);
  header.Components = d.Info.num_components;
  return header;
}

// The picture is built in a local raster and moved to result at the end, so the exceptions thrown
// on the way leave result alone.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, TRaster& result, std::int64_t maxBytes) {
  if (size == 0) {
    result = TRaster();
    return true;
  }
  TDecompressor d(maxBytes);
  d.ReadHeader(data, size);
  jpeg_decompress_struct& info = d.Info;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (grey) {
    // Makes libjpeg deliver one palette index per pixel. Like out_color_space below, it must be
    // set before the output size is calculated and decoding starts.
    info.quantize_colors = TRUE;
    info.desired_number_of_colors = 236;
  } else if (cmyk) {
    // libjpeg turns YCCK into CMYK but has no conversion from CMYK to RGB, so the row loop does
    // that step.
    info.out_color_space = JCS_CMYK;
  } else if (info.num_components == 3) {
    info.out_color_space = JCS_RGB;
  } else {
    result = TRaster();
    return false;  // two components or an unknown colour space: nothing we can show
  }
  TRaster out;
  out.BitsPerPixel = grey ? 8 : 24;
  if (!GuardedCalcOutput(&info, &d.Errors)) {
    result = std::move(out);
    return false;
  }
  // The picture-memory cap applies before libjpeg allocates anything for the picture.
  const std::int64_t width = info.output_width, height = info.output_height;
  // Reset tests the same limit, but only after GuardedStart, which may already hold a whole
  // multi-scan picture. A row 10 pixels wide at 24 bits counts as 32 bytes, padding included.
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX ||
      TRaster::StrideFor(static_cast<std::int32_t>(width), out.BitsPerPixel) * height > maxBytes)
    throw EAbort();
  if (!GuardedStart(&info, &d.Errors)) {
    result = std::move(out);
    return false;
  }
  out.Reset(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), out.BitsPerPixel, maxBytes);
  bool complete = true;
  std::int32_t done = 0;
  {
    // The colour map exists only once decompression has started. Its entries keep their order,
    // since the decoded rows hold indices into it; a level of 0x80 becomes 0x808080.
    if (grey && info.colormap)
      for (int i = 0; i < info.actual_number_of_colors; ++i) {
        const std::uint32_t v = info.colormap[0][i];
        out.Palette.push_back(v | v << 8 | v << 16);
      }
    const JDIMENSION batch = static_cast<JDIMENSION>(std::max(1, info.rec_outbuf_height));
    const std::size_t rowBytes = static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(info.output_components);
    // CMYK rows have four bytes per pixel and do not fit a raster row: 100 pixels take 400 bytes
    // against 300. They are decoded here first; other formats go straight into the raster.
    std::vector<std::uint8_t> cmykRows(cmyk ? rowBytes * batch : 0);
    std::vector<JSAMPROW> rows(batch);
    while (done < out.Height) {
      // The last batch is cut to the rows left, otherwise the row pointers would run past Pixels:
      // 5 rows in batches of 2 go as 2, 2, 1.
      const JDIMENSION want = std::min<JDIMENSION>(batch, static_cast<JDIMENSION>(out.Height - done));
      for (JDIMENSION i = 0; i < want; ++i)
        rows[i] = cmyk ? cmykRows.data() + i * rowBytes : out.Row(done + static_cast<std::int32_t>(i));
      JDIMENSION read = 0;
      // A read of 0 rows must end the loop too, or it would never advance. Rows of a failed batch
      // are not counted in done and are filled over below.
      if (!GuardedReadRows(&info, &d.Errors, rows.data(), want, &read) || read == 0) {
        complete = false;
        break;
      }
      for (JDIMENSION i = 0; i < read; ++i) {
        std::uint8_t* row = out.Row(done + static_cast<std::int32_t>(i));
        if (cmyk) {
          // Adobe writes inverted CMYK: the values read are then 255 - ink.
          const std::uint8_t* src = cmykRows.data() + i * rowBytes;
          const bool inverted = info.saw_Adobe_marker;
          for (std::int32_t x = 0; x < out.Width; ++x, src += 4) {
            const unsigned c = inverted ? src[0] : 255u - src[0], m = inverted ? src[1] : 255u - src[1],
                           y = inverted ? src[2] : 255u - src[2], k = inverted ? src[3] : 255u - src[3];
            // Yellow ink takes away blue, magenta green and cyan red, and the raster stores blue
            // first. The values are what the ink leaves over, so multiplying by k darkens them.
            row[3 * x] = Scale255(y, k);
            row[3 * x + 1] = Scale255(m, k);
            row[3 * x + 2] = Scale255(c, k);
          }
        } else if (!grey) {
          // libjpeg delivers red first, the raster wants blue first.
          for (std::int32_t x = 0; x < out.Width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
        }
      }
      done += static_cast<std::int32_t>(read);
    }
    // Finishing before all rows are read is itself a libjpeg error, so a broken-off decode leaves
    // the clean-up to the destructor.
    if (complete) complete = GuardedFinish(&info, &d.Errors);
    // Corrupt data that libjpeg decoded past (a file cut short among them) is only a warning.
    if (d.Errors.Manager.num_warnings > 0) complete = false;
  }
  if (done < out.Height) {
    // The rows never decoded are white (for greyscale: the lightest grey).
    std::uint8_t fill = 0xFF;
    // Greyscale pixels are indices, so 0xFF would not mean white. The scan finds the brightest
    // entry, the first one on a tie: levels 0, 255, 128 give index 1.
    if (grey) {
      fill = 0;
      for (size_t i = 0; i < out.Palette.size(); ++i)
        if ((out.Palette[i] & 0xFF) > (out.Palette[fill] & 0xFF)) fill = static_cast<std::uint8_t>(i);
    }
    for (std::int32_t y = done; y < out.Height; ++y) std::memset(out.Row(y), fill, static_cast<size_t>(out.Stride));
  }
  result = std::move(out);
  return complete;
}

std::string EncodeJpeg(const TRaster& raster) {
  if (raster.Width <= 0 || raster.Height <= 0 || raster.Pixels.empty()) throw EAbort();
  // A 24-bit raster is used in place; anything else is converted into a local that must outlive
  // the reference source.
  const TRaster converted = raster.BitsPerPixel == 24 ? TRaster() : ConvertRasterTo24(raster);
  const TRaster& source = raster.BitsPerPixel == 24 ? raster : converted;

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<size_t>(source.Width) * static_cast<size_t>(source.Height) / 4 + 1024);
  // On the heap because of its 64 KB buffer. It and out are declared before the compressor, so
  // they outlive it.
  auto dest = std::make_unique<TJpegDestination>();
  dest->Out = &out;
  dest->Manager.init_destination = InitDestination;
  dest->Manager.empty_output_buffer = EmptyOutputBuffer;
  dest->Manager.term_destination = TermDestination;
  std::vector<std::uint8_t> rgb(static_cast<size_t>(source.Width) * 3);

  TCompressor c;
  // Set only now because creating the compressor cleared Info.
  c.Info.dest = &dest->Manager;
  c.Info.image_width = static_cast<JDIMENSION>(source.Width);
  c.Info.image_height = static_cast<JDIMENSION>(source.Height);
  c.Info.input_components = 3;
  c.Info.in_color_space = JCS_RGB;
  if (!GuardedStartCompress(&c.Info, &c.Errors)) ThrowJpegError(c.Errors);
  for (std::int32_t y = 0; y < source.Height; ++y) {
    const std::uint8_t* row = source.Row(y);
    for (std::int32_t x = 0; x < source.Width; ++x) {
      rgb[3 * static_cast<size_t>(x)] = row[3 * x + 2];
      rgb[3 * static_cast<size_t>(x) + 1] = row[3 * x + 1];
      rgb[3 * static_cast<size_t>(x) + 2] = row[3 * x];
    }
    if (!GuardedWriteRow(&c.Info, &c.Errors, rgb.data())) ThrowJpegError(c.Errors);
  }
  // The output is complete only after this call, which makes libjpeg run TermDestination for the
  // last partly filled buffer.
  if (!GuardedFinishCompress(&c.Info, &c.Errors)) ThrowJpegError(c.Errors);
  return std::string(out.begin(), out.end());
}
