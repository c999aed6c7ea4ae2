/*
 * Scales an image in two passes while its rows arrive. PushRow filters each input row across into
 * a ring of integer rows, and EmitRow combines ring rows down into an output row as soon as the
 * last one it needs is there. Only the ring is held, not the whole input. ResampleImage drives
 * this for a complete image, after looking for alpha.
 */
#include "resampler.h"

#include <algorithm>

#include "image_view.h"

namespace image {

Resampler::Resampler(uint32 inWidth, uint32 inHeight, BitmapImage& out, uint32 filter, bool transparent)
    : m_inWidth(inWidth),
      m_inHeight(inHeight),
      m_out(out),
      m_transparent(transparent),
      m_kernels(Kernels()),
      m_horizontal(MakeResampleTaps(inWidth, out.Width(), filter == kFilterNearest)),
      m_vertical(MakeResampleTaps(inHeight, out.Height(), filter == kFilterNearest)) {
  // A stretch that shrinks one side a lot and widens the other would need
  // rows beyond any picture's size: refused.
  const uint64 ringValues = static_cast<uint64>(m_vertical.m_maxCount) * out.Width() * 4;
  m_ring.resize(CheckedBytes(ringValues, sizeof(int32)) / sizeof(int32));
  if (m_transparent) m_premultiplied.resize(static_cast<size_t>(inWidth) * 4);
  m_rows.resize(static_cast<size_t>(m_vertical.m_maxCount));
}

void Resampler::PushRow(const uint8* row) {
  // Rows beyond the announced height are ignored.
  if (m_nextIn >= m_inHeight) return;
  const uint32 outWidth = m_out.Width();
  // Each row replaces the one m_maxCount rows before it: with a ring of 3, row 7 goes to slot 1
  // over row 4.
  int32* target = &m_ring[static_cast<size_t>(m_nextIn % m_vertical.m_maxCount) * outWidth * 4];
  if (m_transparent) {
    for (uint32 x = 0; x < m_inWidth; ++x) {
      const uint8* p = row + x * 4;
      int32* q = &m_premultiplied[x * 4];
      int32 a = p[3];
      // Adding 127 rounds to nearest: a colour of 200 at alpha 128 gives (25600 + 127) / 255 =
      // 100.
      q[0] = (p[0] * a + 127) / 255;
      q[1] = (p[1] * a + 127) / 255;
      q[2] = (p[2] * a + 127) / 255;
      q[3] = a;
    }
    const int32* source = m_premultiplied.data();
    for (uint32 o = 0; o < outWidth; ++o) {
      int32 sum[4] = {0, 0, 0, 0};
      const int32 first = m_horizontal.m_first[o];
      const int32* w = &m_horizontal.m_weights[m_horizontal.m_offset[o]];
      for (int32 k = 0; k < m_horizontal.m_count[o]; ++k) {
        const size_t at = static_cast<size_t>(first + k) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += source[at + c] * w[k];
      }
      // 8 fractional bits are kept for the vertical pass.
      for (int c = 0; c < 4; ++c) target[o * 4 + c] = (sum[c] + (1 << 5)) >> 6;
    }
  } else {
    // Both branches must leave values of the same scale in the ring, since EmitRow combines them
    // in the same way.
    m_kernels.filterRow(row, target, outWidth, m_horizontal.View());
  }
  const uint32 arrived = m_nextIn++;
  // A loop, because one input row may complete several output rows when enlarging, and none when
  // shrinking.
  while (m_nextOut < m_out.Height() &&
         static_cast<uint32>(m_vertical.m_first[m_nextOut] + m_vertical.m_count[m_nextOut] - 1) <= arrived)
    EmitRow(m_nextOut++);
}

void Resampler::EmitRow(uint32 outRow) {
  const uint32 outWidth = m_out.Width();
  uint8* out = m_out.Row(outRow);
  const int32 first = m_vertical.m_first[outRow];
  const int32* w = &m_vertical.m_weights[m_vertical.m_offset[outRow]];
  const int32 count = m_vertical.m_count[outRow];
  // Gathers the rows in picture order, which may wrap round the end of the ring, so that each
  // meets its own weight.
  for (int32 k = 0; k < count; ++k)
    m_rows[k] = &m_ring[static_cast<size_t>((first + k) % m_vertical.m_maxCount) * outWidth * 4];
  m_kernels.combineRows(m_rows.data(), w, count, outWidth * 4, out);
  // Divides the alpha out again: 100 at alpha 128 becomes (25500 + 64) / 128 = 199. Rounding may
  // leave a colour above its alpha, such as 101 at 100, which gives 258 and is cut to 255. Alpha 0
  // gives black and avoids a division by zero.
  if (m_transparent) {
    for (uint32 x = 0; x < outWidth; ++x) {
      uint8* value = out + x * 4;
      const int32 a = value[3];
      for (int c = 0; c < 3; ++c) value[c] = static_cast<uint8>(a ? std::min(255, (value[c] * 255 + a / 2) / a) : 0);
    }
  }
}

kelcore::InterfacePtr<BitmapImage> ResampleImage(IImage* source, uint32 width, uint32 height, uint32 filter) {
  ImageView view = ViewOf(source);
  kelcore::InterfacePtr<BitmapImage> out = BitmapImage::Create(width, height);
  bool transparent = false;
  // A single pixel below full alpha selects the slower premultiplied path for the whole image, so
  // the search stops at the first.
  for (uint32 y = 0; y < view.m_height && !transparent; ++y) {
    const uint8* row = view.Row(y);
    for (uint32 x = 0; x < view.m_width; ++x)
      if (row[x * 4 + 3] != 255) {
        transparent = true;
        break;
      }
  }
  Resampler resampler(view.m_width, view.m_height, *out.Get(), filter, transparent);
  // Pushing every row also emits the last output rows; no closing call is needed.
  for (uint32 y = 0; y < view.m_height; ++y) resampler.PushRow(view.Row(y));
  return out;
}

}  // namespace image
