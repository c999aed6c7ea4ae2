#include "resampler.h"

#include <algorithm>
#include <cmath>

#include "image_view.h"

namespace image {
namespace {

constexpr int32 kOne = 1 << 14;

}  // namespace

Resampler::Taps Resampler::MakeTaps(uint32 in, uint32 out, uint32 filter) {
  Taps taps;
  taps.m_first.resize(out);
  taps.m_count.resize(out);
  taps.m_offset.resize(out);
  const double scale = static_cast<double>(in) / out;
  std::vector<double> weights;
  for (uint32 o = 0; o < out; ++o) {
    int32 first = 0;
    weights.clear();
    if (filter == kFilterNearest) {
      first = std::min<int32>(static_cast<int32>((o + 0.5) * scale), static_cast<int32>(in) - 1);
      weights.push_back(1.0);
    } else if (out < in) {
      // Box: the share of each input pixel inside [o * scale, (o + 1) * scale).
      double a = o * scale, b = (o + 1) * scale;
      first = static_cast<int32>(std::floor(a));
      int32 last = std::min<int32>(static_cast<int32>(std::ceil(b)) - 1, static_cast<int32>(in) - 1);
      for (int32 i = first; i <= last; ++i) weights.push_back(std::min<double>(b, i + 1) - std::max<double>(a, i));
    } else {
      // Linear between the two nearest input centres.
      double centre = (o + 0.5) * scale - 0.5;
      int32 i0 = static_cast<int32>(std::floor(centre));
      double t = centre - i0;
      if (i0 < 0) {
        i0 = 0;
        t = 0;
      }
      if (i0 >= static_cast<int32>(in) - 1) {
        i0 = static_cast<int32>(in) - 1;
        t = 0;
      }
      first = i0;
      weights.push_back(1.0 - t);
      if (t > 0) weights.push_back(t);
    }
    double sum = 0;
    for (double w : weights) sum += w;
    taps.m_first[o] = first;
    taps.m_count[o] = static_cast<int32>(weights.size());
    taps.m_offset[o] = static_cast<int32>(taps.m_weights.size());
    int32 total = 0;
    size_t largest = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
      int32 w = static_cast<int32>(std::lround(weights[k] / sum * kOne));
      taps.m_weights.push_back(w);
      total += w;
      if (weights[k] > weights[largest]) largest = k;
    }
    taps.m_weights[taps.m_offset[o] + largest] += kOne - total;
    taps.m_maxCount = std::max(taps.m_maxCount, taps.m_count[o]);
  }
  return taps;
}

Resampler::Resampler(uint32 inWidth, uint32 inHeight, BitmapImage& out, uint32 filter, bool transparent)
    : m_inWidth(inWidth),
      m_inHeight(inHeight),
      m_out(out),
      m_transparent(transparent),
      m_horizontal(MakeTaps(inWidth, out.Width(), filter)),
      m_vertical(MakeTaps(inHeight, out.Height(), filter)) {
  // A stretch that shrinks one side a lot and widens the other would need
  // rows beyond any picture's size: refused.
  const uint64 ringValues = static_cast<uint64>(m_vertical.m_maxCount) * out.Width() * 4;
  m_ring.resize(CheckedBytes(ringValues, sizeof(int32)) / sizeof(int32));
  if (m_transparent) m_premultiplied.resize(static_cast<size_t>(inWidth) * 4);
}

void Resampler::PushRow(const uint8* row) {
  if (m_nextIn >= m_inHeight) return;
  const uint32 outWidth = m_out.Width();
  int32* target = &m_ring[static_cast<size_t>(m_nextIn % m_vertical.m_maxCount) * outWidth * 4];
  const int32* source = nullptr;
  if (m_transparent) {
    for (uint32 x = 0; x < m_inWidth; ++x) {
      const uint8* p = row + x * 4;
      int32* q = &m_premultiplied[x * 4];
      int32 a = p[3];
      q[0] = (p[0] * a + 127) / 255;
      q[1] = (p[1] * a + 127) / 255;
      q[2] = (p[2] * a + 127) / 255;
      q[3] = a;
    }
    source = m_premultiplied.data();
  }
  for (uint32 o = 0; o < outWidth; ++o) {
    int32 sum[4] = {0, 0, 0, 0};
    const int32 first = m_horizontal.m_first[o];
    const int32* w = &m_horizontal.m_weights[m_horizontal.m_offset[o]];
    for (int32 k = 0; k < m_horizontal.m_count[o]; ++k) {
      const size_t at = static_cast<size_t>(first + k) * 4;
      if (source) {
        for (int c = 0; c < 4; ++c) sum[c] += source[at + c] * w[k];
      } else {
        for (int c = 0; c < 4; ++c) sum[c] += row[at + c] * w[k];
      }
    }
    // 8 fractional bits are kept for the vertical pass.
    for (int c = 0; c < 4; ++c) target[o * 4 + c] = (sum[c] + (1 << 5)) >> 6;
  }
  const uint32 arrived = m_nextIn++;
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
  for (uint32 x = 0; x < outWidth; ++x) {
    int32 sum[4] = {0, 0, 0, 0};
    for (int32 k = 0; k < count; ++k) {
      const int32* h = &m_ring[(static_cast<size_t>((first + k) % m_vertical.m_maxCount) * outWidth + x) * 4];
      for (int c = 0; c < 4; ++c) sum[c] += h[c] * w[k];
    }
    int32 value[4];
    for (int c = 0; c < 4; ++c) value[c] = std::clamp((sum[c] + (1 << 21)) >> 22, 0, 255);
    if (m_transparent) {
      int32 a = value[3];
      for (int c = 0; c < 3; ++c) value[c] = a ? std::min(255, (value[c] * 255 + a / 2) / a) : 0;
    }
    for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint8>(value[c]);
  }
}

kel::InterfacePtr<BitmapImage> ResampleImage(IImage* source, uint32 width, uint32 height, uint32 filter) {
  ImageView view = ViewOf(source);
  kel::InterfacePtr<BitmapImage> out = BitmapImage::Create(width, height);
  bool transparent = false;
  for (uint32 y = 0; y < view.m_height && !transparent; ++y) {
    const uint8* row = view.Row(y);
    for (uint32 x = 0; x < view.m_width; ++x)
      if (row[x * 4 + 3] != 255) {
        transparent = true;
        break;
      }
  }
  Resampler resampler(view.m_width, view.m_height, *out.Get(), filter, transparent);
  for (uint32 y = 0; y < view.m_height; ++y) resampler.PushRow(view.Row(y));
  return out;
}

}  // namespace image
