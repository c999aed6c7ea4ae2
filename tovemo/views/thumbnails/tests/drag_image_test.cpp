// The fade of the drag image.
#include <gtest/gtest.h>

#include <vector>

#include "drag_image.h"

namespace tovemo {
namespace {

uint32_t& At(std::vector<uint32_t>& pixels, int width, int height, int x, int y) {
  return pixels[static_cast<size_t>(height - 1 - y) * width + x];  // bottom-up rows
}

TEST(DragImageTest, OpaqueAtTheGrabPointFadingOutAt160Pixels) {
  const int width = 200, height = 20;
  std::vector<uint32_t> pixels(width * height, 0x00FF8040u);  // drawn thumbnail pixels
  At(pixels, width, height, 100, 5) = kDragUntouched;           // nothing was drawn here
  FadeDragImage(pixels.data(), width, height, POINT{10, 5});
  EXPECT_EQ(At(pixels, width, height, 10, 5), 0xFFFF8040u);      // the grab point: opaque, unchanged colour
  EXPECT_EQ(At(pixels, width, height, 100, 5), 0u);              // untouched: transparent
  EXPECT_EQ(At(pixels, width, height, 170, 5), 0u);              // 160 away: alpha 0, colour premultiplied away
  EXPECT_EQ(At(pixels, width, height, 199, 5), 0u);              // beyond: capped at 160
  // 80 pixels away: half alpha, the colour premultiplied by it (row 5 tells
  // the rows are bottom-up: it sits at the same distance as the grab row).
  const uint32_t half = At(pixels, width, height, 90, 5);
  const uint32_t a = half >> 24;
  EXPECT_EQ(a, 127u);
  EXPECT_EQ((half >> 16) & 0xFF, 0xFFu * a / 255);
  EXPECT_EQ((half >> 8) & 0xFF, 0x80u * a / 255);
  EXPECT_EQ(half & 0xFF, 0x40u * a / 255);
  // A pixel 3 rows below the grab point is 3 away, not 3 + the row flip.
  EXPECT_EQ(At(pixels, width, height, 10, 8) >> 24, static_cast<uint32_t>((1.0 - 3.0 / 160) * 255));
}

TEST(DragImageTest, SectionStartsUntouched) {
  uint32_t* bits = nullptr;
  HBITMAP section = CreateDragSection(4, 3, &bits);
  ASSERT_NE(section, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bits[i], kDragUntouched);
  BITMAP info = {};
  ASSERT_TRUE(GetObjectW(section, sizeof info, &info));
  EXPECT_EQ(info.bmBitsPixel, 32);
  DeleteObject(section);
  EXPECT_EQ(CreateDragSection(0, 3, &bits), nullptr);
}

}  // namespace
}  // namespace tovemo
