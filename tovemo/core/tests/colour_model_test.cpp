// The palette's colour model: conversions both ways, the derived colours.
#include <gtest/gtest.h>

#include "colour_model.h"

using tovemo::Hls;

TEST(ColourModel, RgbToHlsAndBack) {
  struct Case {
    COLORREF colour;
    int hue, lightness, saturation;
  } cases[] = {
      {RGB(0, 0, 0), 0, 0, 0},           {RGB(255, 255, 255), 0, 255, 0},   {RGB(128, 128, 128), 0, 128, 0},
      {RGB(255, 0, 0), 255, 127, 255},  // red's hue is 360 degrees, not above it
      {RGB(0, 255, 0), 85, 127, 255},    {RGB(0, 0, 255), 170, 127, 255},
      {RGB(255, 255, 0), 42, 127, 255},  {RGB(10, 36, 106), 158, 58, 211},
  };
  for (const Case& c : cases) {
    Hls hls = tovemo::RgbToHls(c.colour);
    EXPECT_EQ(hls.hue, c.hue) << std::hex << c.colour;
    EXPECT_EQ(hls.lightness, c.lightness) << std::hex << c.colour;
    EXPECT_EQ(hls.saturation, c.saturation) << std::hex << c.colour;
  }
  // Greys come back exactly; colours within the bytes' truncation.
  EXPECT_EQ(tovemo::HlsToRgb({0, 230, 0}), RGB(230, 230, 230));
  for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 255), RGB(10, 36, 106), RGB(212, 208, 200)}) {
    COLORREF back = tovemo::HlsToRgb(tovemo::RgbToHls(colour));
    EXPECT_NEAR(GetRValue(back), GetRValue(colour), 4) << std::hex << colour;
    EXPECT_NEAR(GetGValue(back), GetGValue(colour), 4) << std::hex << colour;
    EXPECT_NEAR(GetBValue(back), GetBValue(colour), 4) << std::hex << colour;
  }
}

TEST(ColourModel, DerivedColours) {
  // Colour 47 of the palette: Lighten(Grey(0xF0E5DD), 20) is 0xEBEBEB.
  EXPECT_EQ(tovemo::Grey(0xF0E5DD), 0xE6E6E6u);
  EXPECT_EQ(tovemo::Lighten(tovemo::Grey(0xF0E5DD), 20), 0xEBEBEBu);
  // Lighten: L + (255 p - L p) / 100; 100 % is white, 0 % changes nothing.
  EXPECT_EQ(tovemo::Lighten(RGB(100, 100, 100), 50), RGB(177, 177, 177));
  EXPECT_EQ(tovemo::Lighten(RGB(100, 100, 100), 100), RGB(255, 255, 255));
  EXPECT_EQ(tovemo::Lighten(RGB(100, 100, 100), 0), RGB(100, 100, 100));
  EXPECT_EQ(tovemo::ScaleLightness(RGB(128, 128, 128), 1, 2), RGB(64, 64, 64));
  EXPECT_EQ(tovemo::ScaleLightness(RGB(200, 200, 200), 4, 5), RGB(160, 160, 160));
  // Blend: 70 % window, 30 % highlight, per channel with MulDiv's rounding.
  EXPECT_EQ(tovemo::Blend(RGB(255, 255, 255), RGB(10, 36, 106)), RGB(182, 190, 211));
  EXPECT_EQ(tovemo::SelectionBase(RGB(255, 255, 255), RGB(10, 36, 106), 256), RGB(10, 36, 106));
  EXPECT_EQ(tovemo::SelectionBase(RGB(255, 255, 255), RGB(10, 36, 106), 16), RGB(10, 36, 106));
  EXPECT_EQ(tovemo::SelectionBase(RGB(255, 255, 255), RGB(10, 36, 106), -1), RGB(182, 190, 211));
  EXPECT_EQ(tovemo::SelectionBase(RGB(255, 255, 255), RGB(10, 36, 106), 257), RGB(182, 190, 211));
}
