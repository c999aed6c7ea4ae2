/*
 * Converts colours between RGB and byte-sized hue, lightness and saturation, and derives palette
 * shades from them. Lighten, Grey and ScaleLightness convert to Hls, change one component and
 * convert back, while Blend mixes the RGB channels directly. Intermediate floats pass through
 * Single and results through ToByte, so changing the grouping of a formula can shift a byte.
 */
#include "colour_model.h"

namespace tovemo {

namespace {

// A float stored and read back: rounded to single precision even where the
// processor computes with more.
float Single(float value) {
  // volatile forces a real store and load, which drops any extra precision held in a register.
  volatile float rounded = value;
  return rounded;
}

BYTE ToByte(float value) {
  if (value <= 0.0f) return 0;
  if (value >= 255.0f) return 255;
  // The cast truncates: 127.5 becomes 127, so a round trip through Hls need not return the exact
  // colour.
  return static_cast<BYTE>(value);
}

// Gives one channel's level for a hue in degrees: rising from m1 to m2 up to 60, level until 180,
// falling until 240, then m1. Callers pass -120 to 480, so a single wrap either way is enough.
float HueValue(float m1, float m2, float hue) {
  if (hue > 360.0f) hue = Single(hue - 360.0f);
  if (hue < 0.0f) hue = Single(hue + 360.0f);
  if (hue < 60.0f) return Single(m1 + Single(Single((m2 - m1) * hue) / 60.0f));
  if (hue < 180.0f) return m2;
  if (hue < 240.0f) return Single(m1 + Single(Single((m2 - m1) * Single(240.0f - hue)) / 60.0f));
  return m1;
}

}  // namespace

Hls RgbToHls(COLORREF colour) {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  // 510 is twice 255, which brings the mean of the extremes into 0 to 1.
  float l = Single(static_cast<float>(max + min) / 510.0f);
  Hls hls = {0, ToByte(Single(l * 255.0f)), 0};
  // Greys leave here with hue and saturation 0; going on would divide by a zero delta.
  if (max == min) return hls;
  float delta = static_cast<float>(max - min);
  float s = l <= 0.5f ? Single(delta / static_cast<float>(max + min)) : Single(delta / static_cast<float>(510 - max - min));
  hls.saturation = ToByte(Single(s * 255.0f));
  float rc = Single(static_cast<float>(max - r) / delta);
  float gc = Single(static_cast<float>(max - g) / delta);
  float bc = Single(static_cast<float>(max - b) / delta);
  float hue;
  if (b == max) {
    hue = Single(Single(gc + 4.0f - rc) * 60.0f);
  } else if (g == max) {
    hue = Single(Single(rc + 2.0f - bc) * 60.0f);
  } else {
    // Pure red gives (1 + 6 - 1) * 60 = 360. That is not above 360, so it stays and is stored as
    // hue 255, not 0.
    hue = Single(Single(bc + 6.0f - gc) * 60.0f);
  }
  if (hue > 360.0f) hue = Single(hue - 360.0f);
  hls.hue = ToByte(Single(Single(hue * 255.0f) / 360.0f));
  return hls;
}

COLORREF HlsToRgb(Hls hls) {
  // Hue has no effect without saturation, which is why Grey can leave it unchanged.
  if (hls.saturation == 0) return RGB(hls.lightness, hls.lightness, hls.lightness);
  float s = Single(hls.saturation / 255.0f);
  float l = Single(hls.lightness / 255.0f);
  // m2 is the level of the strongest channel and m1 of the weakest; together they make twice the
  // lightness.
  float m2 = l <= 0.5f ? Single(l + Single(s * l)) : Single(Single(l + s) - Single(l * s));
  float m1 = Single(Single(2.0f * l) - m2);
  float hue = Single(Single(hls.hue * 360.0f) / 255.0f);
  while (hue > 360.0f) hue = Single(hue - 360.0f);
  BYTE r = ToByte(Single(HueValue(m1, m2, Single(hue + 120.0f)) * 255.0f));
  BYTE g = ToByte(Single(HueValue(m1, m2, hue) * 255.0f));
  BYTE b = ToByte(Single(HueValue(m1, m2, Single(hue - 120.0f)) * 255.0f));
  return RGB(r, g, b);
}

COLORREF Lighten(COLORREF colour, int percent) {
  Hls hls = RgbToHls(colour);
  int l = hls.lightness;
  // Moves the lightness by a percentage of its distance to 255: 100 at 20 percent gives 100 +
  // (5100 - 2000) / 100 = 131.
  int raised = l + (255 * percent - l * percent) / 100;
  hls.lightness = static_cast<BYTE>(raised < 0 ? 0 : raised > 255 ? 255 : raised);
  return HlsToRgb(hls);
}

COLORREF Grey(COLORREF colour) {
  Hls hls = RgbToHls(colour);
  hls.saturation = 0;
  return HlsToRgb(hls);
}

COLORREF ScaleLightness(COLORREF colour, int numerator, int denominator) {
  Hls hls = RgbToHls(colour);
  // Multiplying first keeps the fraction from being lost. The denominator must not be 0 and the
  // quotient must fit 0 to 255, as nothing clamps it here.
  hls.lightness = static_cast<BYTE>(hls.lightness * numerator / denominator);
  return HlsToRgb(hls);
}

COLORREF Blend(COLORREF window, COLORREF highlight) {
  auto mix = [](int a, int b) { return MulDiv(7, a, 10) + MulDiv(3, b, 10); };
  return RGB(mix(GetRValue(window), GetRValue(highlight)), mix(GetGValue(window), GetGValue(highlight)),
             mix(GetBValue(window), GetBValue(highlight)));
}

COLORREF SelectionBase(COLORREF window, COLORREF highlight, int numColours) {
  int colours = numColours == -1 ? 64000 : numColours;
  return colours <= 256 ? highlight : Blend(window, highlight);
}

}  // namespace tovemo
