// The weights of a separable resampling along one axis: shrinking uses the
// covered area (box), enlarging linear interpolation, kFilterNearest one
// sample.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel_kernels.h"

namespace image {

struct ResampleTaps {
  std::vector<int32_t> m_first;   // first input index per output index
  std::vector<int32_t> m_count;   // number of inputs
  std::vector<int32_t> m_offset;  // start in m_weights
  std::vector<int32_t> m_weights; // fixed point, each output's weights sum to 1 << 14
  int32_t m_maxCount = 0;

  TapsView View() const { return {m_first.data(), m_count.data(), m_offset.data(), m_weights.data()}; }
};

// `nearest`: one sample per output (kFilterNearest); otherwise box or linear.
ResampleTaps MakeResampleTaps(uint32_t in, uint32_t out, bool nearest);

}  // namespace image
