// Decoding speed of our PNG and TIFF-LZW readers next to libpng and libtiff on
// the same files, in MB/s of decoded pixels (3 bytes a pixel). libpng and
// libtiff decode without colour conversion (strips as stored, palette rows as
// indices), which is the harder bar; BM_LibtiffTiffLzwRgba is libtiff's own
// path to displayable pixels.
//
// The pictures: a photograph-like one (smooth shapes under fractal noise and
// sensor grain, 1600 x 1200), a drawing (flat shapes and lines on white,
// 1600 x 1200, as 24-bit and as an 8-bit palette picture), written as PNG and
// as TIFF-LZW by our writers. Real files can be added: every *.png and *.tif
// in the folder named by QUILLORA_BENCH_PICTURES is decoded as well.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "codecs/images/Png.h"
#include "codecs/images/Quantizer.h"
#include "codecs/images/Tiff.h"

namespace {

// A picture kept encoded in memory, so that no file access is timed. An empty string makes the
// benchmarks of that format skip the picture; pixels is the base of the reported throughput.
struct TPicture {
  std::string name;
  std::string png;   // empty when not given
  std::string tiff;  // empty when not given
  std::int64_t pixels = 0;
};

// Stores the bytes as blue, green, red. Colours outside 0 to 255 are clamped, which the grain in
// Photograph needs, but x and y are not checked: callers must stay inside the raster.
void Put(TRaster& r, int x, int y, int red, int green, int blue) {
  std::uint8_t* p = r.Row(y) + 3 * x;
  p[0] = static_cast<std::uint8_t>(std::clamp(blue, 0, 255));
  p[1] = static_cast<std::uint8_t>(std::clamp(green, 0, 255));
  p[2] = static_cast<std::uint8_t>(std::clamp(red, 0, 255));
}

TRaster Photograph(int w, int h) {
  TRaster r;
  r.Reset(w, h, 24, 1LL << 30);
  // The fixed seed repeats the same picture from run to run. The grids draw from this engine
  // before the grain does, so changing the order or number of draws changes the picture and its
  // compressed size.
  std::mt19937 rng(11);
  // Value noise on a few grids, interpolated: hills of light and colour.
  auto grid = [&](int cells) {
    // Interpolation reads the points ix and ix + 1. As fx stays below cells, ix + 1 is at most
    // cells, so cells + 1 points a side are needed; the second extra one is a margin.
    std::vector<float> g(static_cast<size_t>((cells + 2) * (cells + 2)));
    for (auto& v : g) v = static_cast<float>(rng() % 1000) / 1000.0f;
    return g;
  };
  const int sizes[4] = {3, 7, 17, 41};
  std::vector<float> grids[3][4];
  for (auto& channel : grids)
    for (int o = 0; o < 4; ++o) channel[o] = grid(sizes[o]);
  std::normal_distribution<float> grain(0.0f, 3.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float c[3];
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0, weight = 1, total = 0;
        for (int o = 0; o < 4; ++o) {
          const int cells = sizes[o];
          // Maps the pixel into the grid: with 3 cells over 1600 pixels, x = 800 gives fx = 1.5,
          // hence ix = 1 and tx = 0.5, halfway between points 1 and 2.
          const float fx = static_cast<float>(x) * cells / w, fy = static_cast<float>(y) * cells / h;
          const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
          const float tx = fx - ix, ty = fy - iy;
          const auto& g = grids[ch][o];
          auto at = [&](int gx, int gy) { return g[static_cast<size_t>(gy * (cells + 2) + gx)]; };
          // Bilinear interpolation: two blends along x, on the rows iy and iy + 1, then one along
          // y.
          const float v = (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                          (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
          sum += v * weight;
          total += weight;
          weight *= 0.5f;
        }
        // The weights 1, 0.5, 0.25 and 0.125 add up to 1.875; dividing by that total brings the
        // sum back to the range 0 to 1 before scaling. Grain can then push the value past either
        // end.
        c[ch] = sum / total * 255.0f + grain(rng);
      }
      Put(r, x, y, static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]));
    }
  return r;
}

// Draws 120 random shapes over white, then 40 rows of marks on top. The rows start at y = 60, are
// 9 pixels high and lie 27 apart, so the last begins at 1113 and fits a height of 1200.
TRaster Drawing(int w, int h) {
  TRaster r;
  r.Reset(w, h, 24, 1LL << 30);
  std::fill(r.Pixels.begin(), r.Pixels.end(), 255);
  std::mt19937 rng(12);
  const int colours[8][3] = {{200, 30, 30}, {30, 120, 200}, {250, 200, 40}, {20, 20, 20},
                             {90, 170, 90}, {240, 240, 240}, {120, 60, 160}, {255, 140, 0}};
  for (int i = 0; i < 120; ++i) {
    const int* c = colours[rng() % 8];
    const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w)), y0 = static_cast<int>(rng() % static_cast<unsigned>(h));
    const int kind = static_cast<int>(rng() % 3), size = 20 + static_cast<int>(rng() % 200);
    // The centre lies inside the picture but the shape may reach beyond it, so both loops are cut
    // to the picture's edges before Put is called.
    for (int y = std::max(0, y0 - size); y < std::min(h, y0 + size); ++y)
      for (int x = std::max(0, x0 - size); x < std::min(w, x0 + size); ++x) {
        const int dx = x - x0, dy = y - y0;
        // Kind 0 is a filled square, kind 1 a disc of radius size, and kind 2 a diagonal line
        // three pixels wide, where dx - dy is -1, 0 or 1.
        const bool inside = kind == 0 ? true : kind == 1 ? dx * dx + dy * dy < size * size : std::abs(dx - dy) < 2;
        if (inside) Put(r, x, y, c[0], c[1], c[2]);
      }
  }
  // Rows of small dark marks, like lines of text.
  for (int line = 0; line < 40; ++line)
    for (int x = 40; x < w - 40; ++x)
      if ((x / 7 + line) % 9 != 0 && (x * 31 + line * 17) % 11 < 6)
        for (int y = 60 + line * 27; y < 60 + line * 27 + 9 && y < h; ++y) Put(r, x, y, 30, 30, 30);
  return r;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Built once, on the first call. The benchmarks take a picture's index in this list as their
// argument, so the list must keep its order and length after registration.
std::vector<TPicture>& Pictures() {
  static std::vector<TPicture> pictures = [] {
    std::vector<TPicture> list;
    auto add = [&](const std::string& name, const TRaster& r, bool withTiff) {
      list.push_back({name, WritePng(r), withTiff ? WriteTiff(r, 96) : std::string(), static_cast<std::int64_t>(r.Width) * r.Height});
    };
    add("photo", Photograph(1600, 1200), true);
    const TRaster drawing = Drawing(1600, 1200);
    add("drawing", drawing, true);
    // Works on a copy because the reduction changes its raster in place. This picture gets no
    // TIFF, so the TIFF benchmarks skip it.
    TRaster palette = drawing;
    ReduceBitmapColors(palette);
    add("drawing-palette", palette, false);
    if (const char* folder = std::getenv("QUILLORA_BENCH_PICTURES")) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        TPicture p{entry.path().filename().string(), "", "", 0};
        TRaster r;
        const std::string data = ReadAll(entry.path());
        // This trial decode supplies the picture's size and also filters the folder: a file our
        // reader rejects, by an exception or by returning false, is left out for libpng and
        // libtiff too.
        try {
          if (ext == ".png") {
            ReadPng(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), r);
            p.png = data;
          } else if (ext == ".tif" || ext == ".tiff") {
            if (!ReadTiff(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), r)) continue;
            p.tiff = data;
          } else {
            continue;
          }
        } catch (...) {
          continue;
        }
        p.pixels = static_cast<std::int64_t>(r.Width) * r.Height;
        list.push_back(std::move(p));
      }
    }
    return list;
  }();
  return pictures;
}

// libpng reading from memory, without colour transformations (palette rows stay indices).
struct TPngSource {
  // Borrowed: the string must outlive the decode. pos is the next byte to hand out.
  const std::string* data;
  std::size_t pos;
};

// libpng expects exactly n bytes or an error. pos never exceeds the size, so the subtraction can't
// wrap. png_error does not return; it jumps to the setjmp in LibpngDecode.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (n > src->data->size() - src->pos) png_error(png, "read past the end");
  std::memcpy(out, src->data->data() + src->pos, n);
  src->pos += n;
}

void LibpngDecode(const std::string& file, std::vector<std::uint8_t>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp so that a jump back does not pass over its destructor; the throw below
  // then frees it.
  std::vector<png_bytep> rows;
  // setjmp returns 0 at first and non-zero after png_error. Throwing from here keeps the C++
  // exception from having to unwind through libpng's C frames.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng failed");
  }
  TPngSource src{&file, 0};
  png_set_read_fn(png, &src, ReadFromMemory);
  png_read_info(png, info);
  // Gives the byte order of our own raster. This and the interlace request must precede
  // png_read_update_info, which fixes the row layout used below.
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * h);
  rows.resize(h);
  // The row pointers are taken only after the resize, which may move the buffer. An RGB row 1600
  // pixels wide takes 4,800 bytes, an 8-bit palette row 1,600.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

// libtiff reading from memory, strip by strip (no colour conversion).
struct TTiffSource {
  const std::string* data;
  toff_t pos;
};

// Returns fewer bytes near the end and 0 at or past it, since TiffSeek lets pos go beyond the
// data.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* s = static_cast<TTiffSource*>(h);
  const toff_t left = s->pos < s->data->size() ? s->data->size() - s->pos : 0;
  const tsize_t k = static_cast<tsize_t>(std::min<toff_t>(left, static_cast<toff_t>(n)));
  std::memcpy(buf, s->data->data() + s->pos, static_cast<size_t>(k));
  s->pos += static_cast<toff_t>(k);
  return k;
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
// toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps it back: -8 from
// SEEK_END gives size - 8.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TTiffSource*>(h);
  s->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? s->pos + off : s->data->size() + off;
  return s->pos;
}
// There is nothing to close: the source is a local of the decoding function and the bytes belong
// to the caller.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffSource*>(h)->data->size(); }
// Returning 0 reports that no mapping is available, so libtiff goes through TiffRead; the "m" in
// the open mode also turns mapping off.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void LibtiffDecode(const std::string& file, std::vector<std::uint8_t>& pixels) {
  TTiffSource src{&file, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) throw std::runtime_error("libtiff failed");
  const tstrip_t strips = TIFFNumberOfStrips(tif);
  const tmsize_t stripSize = TIFFStripSize(tif);
  // Room for every strip at full size; the last may hold fewer rows and leave the end of its slot
  // unused.
  pixels.resize(static_cast<size_t>(stripSize) * strips);
  for (tstrip_t s = 0; s < strips; ++s) TIFFReadEncodedStrip(tif, s, pixels.data() + static_cast<size_t>(stripSize) * s, stripSize);
  TIFFClose(tif);
}

// libtiff's own path to displayable pixels: decoded and converted to RGBA.
void LibtiffDecodeRgba(const std::string& file, std::vector<std::uint32_t>& pixels) {
  TTiffSource src{&file, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) throw std::runtime_error("libtiff failed");
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  pixels.resize(static_cast<size_t>(w) * h);
  // Asks for the top row first, where the plain TIFFReadRGBAImage puts the origin at the bottom
  // left. The final 0 tells libtiff to carry on after a decoding error.
  TIFFReadRGBAImageOriented(tif, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
}

// Counts 3 bytes a pixel whatever the decoder produced, so that the figures for one picture
// compare directly: 1600 x 1200 counts as 5.76 MB an iteration, even for palette indices or RGBA.
void ReportPixels(benchmark::State& state, const TPicture& p) {
  state.SetBytesProcessed(state.iterations() * p.pixels * 3);
  state.SetLabel(p.name);
}

void BM_OursPng(benchmark::State& state) {
  const TPicture& p = Pictures()[static_cast<size_t>(state.range(0))];
  if (p.png.empty()) return state.SkipWithError("no PNG of this picture");
  for (auto _ : state) {
    // A new raster each time, so its allocation is part of the measured time.
    TRaster r;
    ReadPng(reinterpret_cast<const std::uint8_t*>(p.png.data()), p.png.size(), r);
    benchmark::DoNotOptimize(r.Pixels.data());
  }
  ReportPixels(state, p);
}

void BM_LibpngPng(benchmark::State& state) {
  const TPicture& p = Pictures()[static_cast<size_t>(state.range(0))];
  if (p.png.empty()) return state.SkipWithError("no PNG of this picture");
  // Kept across iterations, so the buffer is allocated on the first one and reused after it.
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    LibpngDecode(p.png, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  ReportPixels(state, p);
}

void BM_OursTiffLzw(benchmark::State& state) {
  const TPicture& p = Pictures()[static_cast<size_t>(state.range(0))];
  if (p.tiff.empty()) return state.SkipWithError("no TIFF of this picture");
  for (auto _ : state) {
    TRaster r;
    ReadTiff(reinterpret_cast<const std::uint8_t*>(p.tiff.data()), p.tiff.size(), r);
    benchmark::DoNotOptimize(r.Pixels.data());
  }
  ReportPixels(state, p);
}

void BM_LibtiffTiffLzw(benchmark::State& state) {
  const TPicture& p = Pictures()[static_cast<size_t>(state.range(0))];
  if (p.tiff.empty()) return state.SkipWithError("no TIFF of this picture");
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    LibtiffDecode(p.tiff, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  ReportPixels(state, p);
}

void BM_LibtiffTiffLzwRgba(benchmark::State& state) {
  const TPicture& p = Pictures()[static_cast<size_t>(state.range(0))];
  if (p.tiff.empty()) return state.SkipWithError("no TIFF of this picture");
  std::vector<std::uint32_t> pixels;
  for (auto _ : state) {
    LibtiffDecodeRgba(p.tiff, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  ReportPixels(state, p);
}

// One run per picture; the pictures are made before the benchmarks are registered.
void RegisterAll() {
  // The three generated pictures are always in the list, so n is at least 3 and the range 0 to n -
  // 1 is never empty.
  const auto n = static_cast<std::int64_t>(Pictures().size());
  for (auto* bm : {benchmark::RegisterBenchmark("BM_OursPng", BM_OursPng), benchmark::RegisterBenchmark("BM_LibpngPng", BM_LibpngPng),
                   benchmark::RegisterBenchmark("BM_OursTiffLzw", BM_OursTiffLzw),
                   benchmark::RegisterBenchmark("BM_LibtiffTiffLzw", BM_LibtiffTiffLzw),
                   benchmark::RegisterBenchmark("BM_LibtiffTiffLzwRgba", BM_LibtiffTiffLzwRgba)})
    bm->DenseRange(0, n - 1)->Unit(benchmark::kMillisecond);
}

// The initializer runs RegisterAll for its effect as the program starts; the comma operator
// supplies the 0. The number of pictures is known only at run time, so the ranges can't be written
// as constants.
const int registered = (RegisterAll(), 0);

}  // namespace
