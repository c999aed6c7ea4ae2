// The per-pixel loops of the image engine in two forms: plain C++ for every
// processor, and SSE2 (compiled on its own with -msse2) for the processors
// that have it. Both give the same bytes. The form is chosen once from the
// processor's features; no SSE2 instruction runs on a processor without it.
//
// This header holds only declarations: an inline function compiled into the
// SSE2 unit could be the copy the linker keeps for every caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image {

// The taps of one axis of a resampling (see resample_taps.h): output o sums
// count[o] inputs from first[o], with the weights from weights + offset[o].
// Weights are in 0..32767 and the weights of one output sum to 1 << 14.
struct TapsView {
  const int32_t* first;
  const int32_t* count;
  const int32_t* offset;
  const int32_t* weights;
};

struct PixelKernels {
  // One row of B, G, R, A bytes filtered along x into outWidth pixels of
  // four int32 values with 8 fractional bits: (sum of byte * weight + 32) >> 6.
  void (*filterRow)(const uint8_t* row, int32_t* out, uint32_t outWidth, const TapsView& taps);
  // `values` int32 values (a multiple of 4, each in 0..65535) of `count`
  // filtered rows, weighted and rounded to bytes: clamp((sum + (1 << 21)) >> 22).
  void (*combineRows)(const int32_t* const* rows, const int32_t* weights, int32_t count, uint32_t values,
                      uint8_t* out);
  // B, G, R, A pixels laid over white, opaque: c * a + 255 * (255 - a), / 255 rounded.
  void (*overWhite)(const uint8_t* from, uint8_t* to, uint32_t width);
  // `width` source pixels drawn over the target's with the extra alpha
  // (1..255): the source's own alpha times `alpha`, then "over".
  void (*drawOver)(const uint8_t* source, uint8_t* target, uint32_t width, uint32_t alpha);
};

enum class KernelPath { kPlain, kSse2 };

// Whether this processor executes SSE2 (cpuid).
bool ProcessorHasSse2();
// The kernels of one path, for tests that compare them; kSse2 only where
// ProcessorHasSse2().
const PixelKernels& KernelsOf(KernelPath path);
// The kernels chosen for this processor.
const PixelKernels& Kernels();

// Defined in the SSE2 unit: function addresses only, nothing runs there
// until a kernel is called.
extern const PixelKernels kSse2Kernels;

}  // namespace image
