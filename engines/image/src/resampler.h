// Scaling of 32-bpp rows that arrive one at a time (from a decoder or from
// an image), into an image of the output size. Separable: each output pixel
// is a weighted sum of input pixels along each axis; shrinking uses the
// covered area (box), enlarging linear interpolation, kFilterNearest one
// sample. Colours are averaged premultiplied by alpha when the input may be
// transparent, so transparent pixels do not bleed their colour.
#pragma once

#include <vector>

#include "bitmap_image.h"
#include "resample_taps.h"

namespace image {

class Resampler {
 public:
  Resampler(uint32 inWidth, uint32 inHeight, BitmapImage& out, uint32 filter, bool transparent);
  // Input rows in order, inHeight of them; B, G, R, A bytes.
  void PushRow(const uint8* row);
  bool Done() const { return m_nextOut == m_out.Height(); }

 private:
  void EmitRow(uint32 outRow);

  uint32 m_inWidth;
  uint32 m_inHeight;
  BitmapImage& m_out;
  bool m_transparent;
  const PixelKernels& m_kernels;
  ResampleTaps m_horizontal;
  ResampleTaps m_vertical;
  // Horizontally filtered input rows, a ring of the last m_vertical.m_maxCount.
  std::vector<int32> m_ring;
  std::vector<int32> m_premultiplied;
  std::vector<const int32*> m_rows;  // the ring's rows of one output row
  uint32 m_nextIn = 0;
  uint32 m_nextOut = 0;
};

// The whole of `source` scaled into a new image of width x height.
kelcore::InterfacePtr<BitmapImage> ResampleImage(IImage* source, uint32 width, uint32 height, uint32 filter);

}  // namespace image
