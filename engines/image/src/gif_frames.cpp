#include "gif_frames.h"

namespace image {
namespace {

uint32 Le16(const uint8* p) { return p[0] | (p[1] << 8); }

// The bytes of a colour table announced by `flags`, 0 without one.
size_t ColourTable(uint8 flags) { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; }

// Past a run of data sub-blocks (each a count, then that many bytes, until
// a count of 0); false when the data ends first.
bool SkipSubBlocks(const uint8* data, size_t size, size_t& at) {
  while (at < size) {
    const uint8 count = data[at++];
    if (count == 0) return true;
    at += count;
  }
  return false;
}

}  // namespace

bool GifImagesFitScreen(const uint8* data, size_t size) {
  if (size < 13) return true;
  const uint32 screenWidth = Le16(data + 6), screenHeight = Le16(data + 8);
  size_t at = 13 + ColourTable(data[10]);
  while (at < size) {
    const uint8 kind = data[at++];
    if (kind == 0x21) {  // an extension: its label, then sub-blocks
      ++at;
      if (!SkipSubBlocks(data, size, at)) return true;
    } else if (kind == 0x2C) {  // an image descriptor
      if (size - at < 9) return true;
      const uint32 left = Le16(data + at), top = Le16(data + at + 2);
      const uint32 width = Le16(data + at + 4), height = Le16(data + at + 6);
      if (width == 0 || height == 0 || left + width > screenWidth || top + height > screenHeight) return false;
      at += 9 + ColourTable(data[at + 8]) + 1;  // and the code size byte
      if (!SkipSubBlocks(data, size, at)) return true;
    } else {  // the trailer, or not GIF any more: the decoder decides
      return true;
    }
  }
  return true;
}

}  // namespace image
