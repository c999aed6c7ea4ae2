/*
 * Works out, for each output pixel along one axis, which input pixels contribute and with what
 * integer weight. The weights are first gathered as doubles, then normalised, rounded to fixed
 * point and appended to one shared array that the per-output offsets index. The rounding error is
 * put back into the largest weight, so flat areas keep their exact colour through the kernels.
 */
#include "resample_taps.h"

#include <algorithm>
#include <cmath>

namespace image {
namespace {

constexpr int32_t kOne = 1 << 14;

}  // namespace

ResampleTaps MakeResampleTaps(uint32_t in, uint32_t out, bool nearest) {
  ResampleTaps taps;
  taps.m_first.resize(out);
  taps.m_count.resize(out);
  taps.m_offset.resize(out);
  const double scale = static_cast<double>(in) / out;
  std::vector<double> weights;
  for (uint32_t o = 0; o < out; ++o) {
    int32_t first = 0;
    weights.clear();
    if (nearest) {
      // Samples at the centre of the output pixel: 4 inputs to 2 outputs gives a scale of 2 and
      // picks inputs 1 and 3. The min keeps the index on the last input.
      first = std::min<int32_t>(static_cast<int32_t>((o + 0.5) * scale), static_cast<int32_t>(in) - 1);
      weights.push_back(1.0);
    } else if (out < in) {
      // Box: the share of each input pixel inside [o * scale, (o + 1) * scale).
      double a = o * scale, b = (o + 1) * scale;
      first = static_cast<int32_t>(std::floor(a));
      // For 5 inputs to 2 outputs, output 0 covers [0, 2.5): first is 0, last is 2 and the shares
      // are 1, 1 and 0.5. The min guards against b rounding to just above the input size.
      int32_t last = std::min<int32_t>(static_cast<int32_t>(std::ceil(b)) - 1, static_cast<int32_t>(in) - 1);
      for (int32_t i = first; i <= last; ++i) weights.push_back(std::min<double>(b, i + 1) - std::max<double>(a, i));
    } else {
      // Linear between the two nearest input centres.
      double centre = (o + 0.5) * scale - 0.5;
      int32_t i0 = static_cast<int32_t>(std::floor(centre));
      double t = centre - i0;
      // The first outputs of an enlargement can lie before the first input centre: 2 to 4 puts
      // output 0 at -0.25. The edge pixel is then used alone, as it is past the last centre below.
      if (i0 < 0) {
        i0 = 0;
        t = 0;
      }
      if (i0 >= static_cast<int32_t>(in) - 1) {
        i0 = static_cast<int32_t>(in) - 1;
        t = 0;
      }
      first = i0;
      weights.push_back(1.0 - t);
      if (t > 0) weights.push_back(t);
    }
    double sum = 0;
    for (double w : weights) sum += w;
    taps.m_first[o] = first;
    taps.m_count[o] = static_cast<int32_t>(weights.size());
    // Must be taken before this output's weights are appended, since it is the index where they
    // start.
    taps.m_offset[o] = static_cast<int32_t>(taps.m_weights.size());
    int32_t total = 0;
    size_t largest = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
      int32_t w = static_cast<int32_t>(std::lround(weights[k] / sum * kOne));
      taps.m_weights.push_back(w);
      total += w;
      if (weights[k] > weights[largest]) largest = k;
    }
    // Shares 1, 1, 0.5 round to 6554, 6554, 3277, a total of 16385; the first becomes 6553 and the
    // sum is 16384 again. The largest weight takes the correction because it changes least in
    // proportion.
    taps.m_weights[taps.m_offset[o] + largest] += kOne - total;
    taps.m_maxCount = std::max(taps.m_maxCount, taps.m_count[o]);
  }
  return taps;
}

}  // namespace image
