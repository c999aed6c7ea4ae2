// The parts of a path and the text rules over them: parsing, folding of "."
// and "..", the hash and printing. Plain values, no locking.
#pragma once

#include <string>
#include <vector>

#include "kelcore.h"

namespace kelaux {

// Flag bits of a path; the hash fills bits 3-31 of the flags word.
constexpr uint32 kPathAbsolute = 0x1;
constexpr uint32 kPathUNC = 0x2;
constexpr uint32 kPathTrailingSlash = 0x4;
constexpr uint32 kPathFlagBits = 0x7;

struct PathParts {
  std::string m_device;  // keeps its colon; empty when there is none
  uint32 m_bits = 0;     // kPathAbsolute | kPathUNC | kPathTrailingSlash
  std::vector<std::string> m_segments;
};

// The whole text: backslashes become '/', a device is taken from the text
// up to the first ':' when no '/' stands inside it, then ParsePathBody.
PathParts ParsePathText(std::string text);

// The text after the device: runs of '/' merged (a leading "//" kept), the
// flags and segments read, "." and ".." folded.
void ParsePathBody(std::string text, PathParts& parts);

// One left-to-right pass over the segments; a path left without segments
// loses its trailing slash.
void FoldSegments(PathParts& parts);
bool IsDotSegment(const std::string& segment);  // "." or ".."

// 17 (or the device's string hash), then hash(segment) + h * 37 for each.
uint32 PathHash(const PathParts& parts);

// Device, separator when absolute, again when UNC, the segments joined by
// the separator, one more for a trailing slash.
std::string PrintPath(const PathParts& parts, char separator);

}  // namespace kelaux
