// The SSE2 forms of the kernels; this unit alone is compiled with -msse2 and
// includes nothing that instantiates a template or an inline function shared
// with the other units. Integer arithmetic throughout, so each gives exactly
// the bytes of its plain form.
#include <emmintrin.h>

#include <cstring>

#include "pixel_kernels.h"

namespace image {
namespace {

__m128i LoadPixel(const uint8_t* p) {
  int32_t value;
  std::memcpy(&value, p, 4);
  return _mm_cvtsi32_si128(value);
}

void StorePixel(uint8_t* p, __m128i v) {
  const int32_t value = _mm_cvtsi128_si32(v);
  std::memcpy(p, &value, 4);
}

// x / 255 for 16-bit lanes x in 0..65534.
__m128i DivideBy255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Two taps at a time: the pixels' channels as 16-bit pairs (b0 b1 g0 g1 ...)
// against the pair of weights, summed by pmaddwd.
void FilterRowSse2(const uint8_t* row, int32_t* out, uint32_t outWidth, const TapsView& taps) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(1 << 5);
  for (uint32_t o = 0; o < outWidth; ++o) {
    const uint8_t* p = row + static_cast<size_t>(taps.first[o]) * 4;
    const int32_t* w = taps.weights + taps.offset[o];
    const int32_t count = taps.count[o];
    __m128i sum = zero;
    int32_t k = 0;
    for (; k + 1 < count; k += 2) {
      const __m128i two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4)), zero);
      const __m128i pairs = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
      const __m128i weights = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(w[k + 1]) << 16) | (w[k] & 0xFFFF)));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, weights));
    }
    if (k < count) {
      const __m128i one = _mm_unpacklo_epi16(_mm_unpacklo_epi8(LoadPixel(p + k * 4), zero), zero);
      sum = _mm_add_epi32(sum, _mm_madd_epi16(one, _mm_set1_epi32(w[k] & 0xFFFF)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o * 4), _mm_srai_epi32(_mm_add_epi32(sum, round), 6));
  }
}

// Values and weights both fit 16 unsigned bits, so each 32-bit product is
// the low and high halves of pmullw and pmulhuw put together.
__m128i WeightedSum(const int32_t* const* rows, const __m128i* weights, int32_t count, uint32_t x) {
  __m128i sum = _mm_setzero_si128();
  for (int32_t k = 0; k < count; ++k) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
    const __m128i low = _mm_mullo_epi16(h, weights[k]);
    const __m128i high = _mm_mulhi_epu16(h, weights[k]);
    sum = _mm_add_epi32(sum, _mm_or_si128(low, _mm_slli_epi32(high, 16)));
  }
  return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 21)), 22);
}

void CombineRowsSse2(const int32_t* const* rows, const int32_t* weights, int32_t count, uint32_t values,
                     uint8_t* out) {
  // The weights broadcast once per row of output; a few dozen on the stack,
  // more (a strong shrink of a tall picture) in batches.
  constexpr int32_t kBatch = 64;
  __m128i broadcast[kBatch];
  if (count > kBatch) {
    for (uint32_t x = 0; x < values; x += 4) {
      __m128i sum = _mm_setzero_si128();
      for (int32_t start = 0; start < count; start += kBatch) {
        const int32_t n = count - start < kBatch ? count - start : kBatch;
        for (int32_t k = 0; k < n; ++k) broadcast[k] = _mm_set1_epi16(static_cast<int16_t>(weights[start + k]));
        for (int32_t k = 0; k < n; ++k) {
          const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[start + k] + x));
          const __m128i low = _mm_mullo_epi16(h, broadcast[k]);
          const __m128i high = _mm_mulhi_epu16(h, broadcast[k]);
          sum = _mm_add_epi32(sum, _mm_or_si128(low, _mm_slli_epi32(high, 16)));
        }
      }
      const __m128i value = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 21)), 22);
      StorePixel(out + x, _mm_packus_epi16(_mm_packs_epi32(value, value), value));
    }
    return;
  }
  for (int32_t k = 0; k < count; ++k) broadcast[k] = _mm_set1_epi16(static_cast<int16_t>(weights[k]));
  uint32_t x = 0;
  for (; x + 8 <= values; x += 8) {
    const __m128i a = WeightedSum(rows, broadcast, count, x);
    const __m128i b = WeightedSum(rows, broadcast, count, x + 4);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), bytes);
  }
  for (; x < values; x += 4) {
    const __m128i a = WeightedSum(rows, broadcast, count, x);
    StorePixel(out + x, _mm_packus_epi16(_mm_packs_epi32(a, a), a));
  }
}

// Two pixels per step as 16-bit lanes; the alpha lane comes out 255.
__m128i OverWhitePair(__m128i pixels) {
  const __m128i white = _mm_set1_epi16(255);
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i mixed = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pixels, alpha),
                                                    _mm_mullo_epi16(white, _mm_sub_epi16(white, alpha))),
                                      _mm_set1_epi16(127));
  return _mm_or_si128(DivideBy255(mixed), _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
}

void OverWhiteSse2(const uint8_t* from, uint8_t* to, uint32_t width) {
  const __m128i zero = _mm_setzero_si128();
  uint32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x * 4));
    const __m128i low = OverWhitePair(_mm_unpacklo_epi8(four, zero));
    const __m128i high = OverWhitePair(_mm_unpackhi_epi8(four, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x * 4), _mm_packus_epi16(low, high));
  }
  for (; x < width; ++x) {
    const __m128i one = OverWhitePair(_mm_unpacklo_epi8(LoadPixel(from + x * 4), zero));
    StorePixel(to + x * 4, _mm_packus_epi16(one, one));
  }
}

// One pixel's "over" with the alpha a = source alpha * extra / 255; the
// target's alpha lane takes the same formula with a source alpha of 255
// (a + d * (255 - a) / 255, as 255 * a divides by 255 exactly).
__m128i DrawOverPair(__m128i source, __m128i target, __m128i extra) {
  const __m128i white = _mm_set1_epi16(255);
  const __m128i round = _mm_set1_epi16(127);
  const __m128i sourceAlpha =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i a = DivideBy255(_mm_add_epi16(_mm_mullo_epi16(sourceAlpha, extra), round));
  const __m128i s = _mm_or_si128(source, _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
  const __m128i mixed =
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(target, _mm_sub_epi16(white, a))), round);
  return DivideBy255(mixed);
}

void DrawOverSse2(const uint8_t* source, uint8_t* target, uint32_t width, uint32_t alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i extra = _mm_set1_epi16(static_cast<int16_t>(alpha));
  uint32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + x * 4));
    const __m128i low = DrawOverPair(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), extra);
    const __m128i high = DrawOverPair(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), extra);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x * 4), _mm_packus_epi16(low, high));
  }
  for (; x < width; ++x) {
    const __m128i one = DrawOverPair(_mm_unpacklo_epi8(LoadPixel(source + x * 4), zero),
                                     _mm_unpacklo_epi8(LoadPixel(target + x * 4), zero), extra);
    StorePixel(target + x * 4, _mm_packus_epi16(one, one));
  }
}

}  // namespace

const PixelKernels kSse2Kernels = {FilterRowSse2, CombineRowsSse2, OverWhiteSse2, DrawOverSse2};

}  // namespace image
