// The pixel kernels' plain and SSE2 forms give the same bytes: resampling
// (both passes), the display form over white and drawing with alpha, over a
// table of sizes with odd widths, single pixels and the extreme values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixel_kernels.h"
#include "resample_taps.h"

namespace {

using namespace image;

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

class PixelKernelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ProcessorHasSse2()) GTEST_SKIP() << "this processor has no SSE2: only the plain form runs";
  }
  const PixelKernels& m_plain = KernelsOf(KernelPath::kPlain);
  const PixelKernels& m_sse2 = KernelsOf(KernelPath::kSse2);
};

TEST_F(PixelKernelsTest, TheProcessorsFormIsChosenAndDiffersFromThePlainOne) {
  EXPECT_EQ(&Kernels(), &m_sse2);
  EXPECT_NE(m_plain.filterRow, m_sse2.filterRow);
  EXPECT_NE(m_plain.combineRows, m_sse2.combineRows);
  EXPECT_NE(m_plain.overWhite, m_sse2.overWhite);
  EXPECT_NE(m_plain.drawOver, m_sse2.drawOver);
}

// A whole picture resampled by the kernels as the resampler does it: every
// input row filtered along x, then each output row combined from its rows.
std::vector<uint8_t> Resample(const PixelKernels& kernels, const std::vector<uint8_t>& pixels, uint32_t inWidth,
                              uint32_t inHeight, uint32_t outWidth, uint32_t outHeight, bool nearest) {
  const ResampleTaps horizontal = MakeResampleTaps(inWidth, outWidth, nearest);
  const ResampleTaps vertical = MakeResampleTaps(inHeight, outHeight, nearest);
  std::vector<int32_t> filtered(size_t(inHeight) * outWidth * 4);
  for (uint32_t y = 0; y < inHeight; ++y)
    kernels.filterRow(&pixels[size_t(y) * inWidth * 4], &filtered[size_t(y) * outWidth * 4], outWidth,
                      horizontal.View());
  std::vector<uint8_t> out(size_t(outHeight) * outWidth * 4);
  std::vector<const int32_t*> rows;
  for (uint32_t y = 0; y < outHeight; ++y) {
    rows.clear();
    for (int32_t k = 0; k < vertical.m_count[y]; ++k)
      rows.push_back(&filtered[size_t(vertical.m_first[y] + k) * outWidth * 4]);
    kernels.combineRows(rows.data(), &vertical.m_weights[vertical.m_offset[y]], vertical.m_count[y], outWidth * 4,
                        &out[size_t(y) * outWidth * 4]);
  }
  return out;
}

TEST_F(PixelKernelsTest, ResamplingGivesTheSameBytes) {
  struct Case {
    uint32_t inWidth, inHeight, outWidth, outHeight;
    bool nearest;
  };
  const Case cases[] = {
      {500, 375, 120, 90, false},  // a 12-megapixel JPEG decoded at 1/8 into a thumbnail
      {1, 1, 1, 1, false},       {1, 1, 7, 3, false},      {3, 2, 1, 1, false},     {7, 5, 3, 2, false},
      {5, 7, 11, 13, false},     {9, 3, 4, 3, false},      {17, 17, 16, 15, false}, {33, 9, 2, 1, false},
      {2, 2, 999, 5, false},     {640, 3, 3, 1, false},    {301, 201, 150, 100, false},
      {7, 5, 13, 3, true},       {500, 3, 119, 2, true},
      {1, 300, 1, 2, false},  // 150 rows a pixel: more taps than the SSE2 form broadcasts at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inWidth << "x" << c.inHeight << " to " << c.outWidth << "x" << c.outHeight
                                    << (c.nearest ? " nearest" : ""));
    std::vector<uint8_t> pixels = RandomBytes(size_t(c.inWidth) * c.inHeight * 4, c.inWidth * 31 + c.outWidth);
    // Saturated pixels give the largest sums the arithmetic must hold.
    for (size_t i = 0; i < pixels.size() / 3; ++i) pixels[i] = 255;
    const std::vector<uint8_t> plain = Resample(m_plain, pixels, c.inWidth, c.inHeight, c.outWidth, c.outHeight, c.nearest);
    const std::vector<uint8_t> sse2 = Resample(m_sse2, pixels, c.inWidth, c.inHeight, c.outWidth, c.outHeight, c.nearest);
    ASSERT_EQ(plain, sse2);
  }
}

TEST_F(PixelKernelsTest, CombiningRowsHoldsTheWholeRangeOfValues) {
  // Filtered values reach 255 << 8; the kernels take all of 0..65535.
  const uint32_t values = 4 * 37;
  std::mt19937 random(5);
  std::vector<std::vector<int32_t>> rows(5, std::vector<int32_t>(values));
  for (auto& row : rows)
    for (int32_t& v : row) v = static_cast<int32_t>(random() % 65536);
  rows[0][0] = rows[1][0] = rows[2][0] = rows[3][0] = rows[4][0] = 65535;
  const std::vector<const int32_t*> pointers = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                                rows[4].data()};
  const int32_t weightSets[][5] = {{3277, 3277, 3277, 3277, 3276}, {16384, 0, 0, 0, 0}, {0, 0, 0, 1, 16383},
                                   {20000, 10000, 2000, 384, 0}};
  for (const auto& weights : weightSets) {
    for (int32_t count = 1; count <= 5; ++count) {
      std::vector<uint8_t> plain(values), sse2(values);
      m_plain.combineRows(pointers.data(), weights, count, values, plain.data());
      m_sse2.combineRows(pointers.data(), weights, count, values, sse2.data());
      ASSERT_EQ(plain, sse2) << "weights " << weights[0] << ", " << count << " rows";
    }
  }
}

TEST_F(PixelKernelsTest, OverWhiteGivesTheSameBytesForEveryColourAndAlpha) {
  std::vector<uint8_t> all(65536 * 4);
  for (uint32_t i = 0; i < 65536; ++i) {
    all[i * 4 + 0] = static_cast<uint8_t>(i);
    all[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    all[i * 4 + 2] = static_cast<uint8_t>(i * 7);
    all[i * 4 + 3] = static_cast<uint8_t>(i >> 8);
  }
  for (uint32_t width : {65536u, 1u, 2u, 3u, 5u, 7u, 9u}) {
    std::vector<uint8_t> plain(size_t(width) * 4, 1), sse2(size_t(width) * 4, 2);
    // An odd start too: rows of other images need not be aligned.
    m_plain.overWhite(all.data() + 4 * (width % 2), plain.data(), width);
    m_sse2.overWhite(all.data() + 4 * (width % 2), sse2.data(), width);
    ASSERT_EQ(plain, sse2) << width << " pixels";
  }
}

TEST_F(PixelKernelsTest, DrawOverGivesTheSameBytesForEveryAlpha) {
  for (uint32_t width : {1003u, 1u, 2u, 3u, 4u, 5u, 8u}) {
    std::vector<uint8_t> source = RandomBytes(size_t(width) * 4, width);
    const std::vector<uint8_t> target = RandomBytes(size_t(width) * 4, width + 1);
    // Opaque source pixels take the copy of the plain form at full alpha.
    for (size_t i = 3; i < source.size(); i += 12) source[i] = 255;
    for (uint32_t alpha = 1; alpha <= 255; ++alpha) {
      std::vector<uint8_t> plain = target, sse2 = target;
      m_plain.drawOver(source.data(), plain.data(), width, alpha);
      m_sse2.drawOver(source.data(), sse2.data(), width, alpha);
      ASSERT_EQ(plain, sse2) << width << " pixels, alpha " << alpha;
    }
  }
}

}  // namespace
