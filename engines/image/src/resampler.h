// Scaling of 32-bpp rows that arrive one at a time (from a decoder or from
// an image), into an image of the output size. Separable: each output pixel
// is a weighted sum of input pixels along each axis; shrinking uses the
// covered area (box), enlarging linear interpolation, kFilterNearest one
// sample. Colours are averaged premultiplied by alpha when the input may be
// transparent, so transparent pixels do not bleed their colour.
#pragma once

#include <vector>

#include "bitmap_image.h"

namespace image {

class Resampler {
 public:
  Resampler(uint32 inWidth, uint32 inHeight, BitmapImage& out, uint32 filter, bool transparent);
  // Input rows in order, inHeight of them; B, G, R, A bytes.
  void PushRow(const uint8* row);
  bool Done() const { return m_nextOut == m_out.Height(); }

 private:
  struct Taps {
    std::vector<int32> m_first;   // first input index per output index
    std::vector<int32> m_count;   // number of inputs
    std::vector<int32> m_offset;  // start in m_weights
    std::vector<int32> m_weights; // fixed point, each output's weights sum to 1 << 14
    int32 m_maxCount = 0;
  };
  static Taps MakeTaps(uint32 in, uint32 out, uint32 filter);
  void EmitRow(uint32 outRow);

  uint32 m_inWidth;
  uint32 m_inHeight;
  BitmapImage& m_out;
  bool m_transparent;
  Taps m_horizontal;
  Taps m_vertical;
  // Horizontally filtered input rows, a ring of the last m_vertical.m_maxCount.
  std::vector<int32> m_ring;
  std::vector<int32> m_premultiplied;
  uint32 m_nextIn = 0;
  uint32 m_nextOut = 0;
};

// The whole of `source` scaled into a new image of width x height.
kel::InterfacePtr<BitmapImage> ResampleImage(IImage* source, uint32 width, uint32 height, uint32 filter);

}  // namespace image
