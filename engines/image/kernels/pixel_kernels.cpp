/*
 * Filters, blends and draws pixels in portable C++, and picks the set of kernels the engine runs.
 * A resize goes through two of them: a row is first filtered along x into integers with extra
 * precision, then several such rows are combined along y and rounded to bytes. The kernels keep no
 * state, so the table chosen on first use serves the whole process.
 */
#include "pixel_kernels.h"

#include <cpuid.h>

#include <cstring>

namespace image {
namespace {

void FilterRowPlain(const uint8_t* row, int32_t* out, uint32_t outWidth, const TapsView& taps) {
  for (uint32_t o = 0; o < outWidth; ++o) {
    int32_t sum[4] = {0, 0, 0, 0};
    const uint8_t* p = row + static_cast<size_t>(taps.first[o]) * 4;
    const int32_t* w = taps.weights + taps.offset[o];
    for (int32_t k = 0; k < taps.count[o]; ++k)
      for (int c = 0; c < 4; ++c) sum[c] += p[k * 4 + c] * w[k];
    // Weights carry 14 fractional bits and the shift drops 6, leaving 8 for the vertical pass. A
    // constant 255 gives 255 * 16384 = 4177920, stored as 65280, which still fits 16 unsigned bits
    // as combineRows requires.
    for (int c = 0; c < 4; ++c) out[o * 4 + c] = (sum[c] + (1 << 5)) >> 6;
  }
}

void CombineRowsPlain(const int32_t* const* rows, const int32_t* weights, int32_t count, uint32_t values,
                      uint8_t* out) {
  for (uint32_t x = 0; x < values; ++x) {
    int32_t sum = 0;
    for (int32_t k = 0; k < count; ++k) sum += rows[k][x] * weights[k];
    // 8 fractional bits from the row pass and 14 from these weights make the 22 removed here. The
    // largest sum, 65280 * 16384 = 1069547520, fits int32 and comes out as exactly 255.
    const int32_t value = (sum + (1 << 21)) >> 22;
    out[x] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
}

void OverWhitePlain(const uint8_t* from, uint8_t* to, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint8_t* p = from + x * 4;
    uint8_t* q = to + x * 4;
    const uint32_t a = p[3];
    for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
    q[3] = 255;
  }
}

void DrawOverPlain(const uint8_t* s, uint8_t* d, uint32_t width, uint32_t alpha) {
  for (uint32_t x = 0; x < width; ++x, s += 4, d += 4) {
    // With s[3] = 128 and alpha = 128 this is (16384 + 127) / 255 = 64. It reaches 255 only when
    // both are 255, and then the blend would equal a plain copy.
    const uint32_t a = (s[3] * alpha + 127) / 255;
    if (a == 255) {
      std::memcpy(d, s, 4);
      continue;
    }
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
    // An opaque target stays opaque: a = 64 gives 64 + (255 * 191 + 127) / 255 = 255.
    d[3] = static_cast<uint8_t>(a + (d[3] * (255 - a) + 127) / 255);
  }
}

const PixelKernels kPlainKernels = {FilterRowPlain, CombineRowsPlain, OverWhitePlain, DrawOverPlain};

}  // namespace

bool ProcessorHasSse2() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 when the processor lacks leaf 1, so edx is tested only after it was
  // filled.
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2) != 0;
}

const PixelKernels& KernelsOf(KernelPath path) {
  // Asking for SSE2 on a processor without it yields the plain kernels, not an error.
  return path == KernelPath::kSse2 && ProcessorHasSse2() ? kSse2Kernels : kPlainKernels;
}

const PixelKernels& Kernels() {
  // The static is initialised on the first call, so cpuid is not queried again for later rows or
  // pictures.
  static const PixelKernels& chosen = KernelsOf(KernelPath::kSse2);
  return chosen;
}

}  // namespace image
