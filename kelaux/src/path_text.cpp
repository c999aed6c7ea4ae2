/*
 * Turns path text into PathParts and back. ParsePathText splits off a device and hands the rest to
 * ParsePathBody, which sets the flag bits, cuts the segments and calls FoldSegments only when a
 * dot segment is present. PathHash and PrintPath then work from the finished parts.
 */
#include "path_text.h"

#include <algorithm>

namespace kelaux {

namespace {

uint32 TextHash(const std::string& text) {
  qvStringContainer view;
  KEL_StringAlloc(&view, text.data(), static_cast<uint32>(text.size()), KEL_STRING_INIT_REFER);
  uint32 hash = KEL_StringHash(&view);
  KEL_StringFree(&view);
  return hash;
}

// Runs of '/' that begin at index 1 or later become one '/'; the first
// character never merges with the second, so a leading "//" stays.
std::string MergeSlashRuns(const std::string& text) {
  if (text.size() < 3) return text;
  std::string merged;
  merged.reserve(text.size());
  merged.push_back(text[0]);
  for (size_t i = 1; i < text.size(); ++i) {
    // The size test lets the second character through even after a leading '/': "///a//b" becomes
    // "//a/b".
    if (text[i] == '/' && merged.size() >= 2 && merged.back() == '/') continue;
    merged.push_back(text[i]);
  }
  return merged;
}

}  // namespace

bool IsDotSegment(const std::string& segment) { return segment == "." || segment == ".."; }

PathParts ParsePathText(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  PathParts parts;
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    size_t start = (!text.empty() && text[0] == '/') ? 1 : 0;
    // The device is what stands before the first ':' (after one leading
    // '/'), colon included; a '/' inside it means there is no device.
    std::string device = text.substr(start, colon + 1 - start);
    // "C:\a" and "/C:/a" both give device "C:" and body "/a". In "a/b:c" the '/' rules out a
    // device, and the colon stays in segment "b:c".
    if (device.find('/') == std::string::npos) {
      parts.m_device = std::move(device);
      text.erase(0, colon + 1);
    }
  }
  ParsePathBody(std::move(text), parts);
  return parts;
}

void ParsePathBody(std::string text, PathParts& parts) {
  std::replace(text.begin(), text.end(), '\\', '/');
  text = MergeSlashRuns(text);
  // Flags and segments are rebuilt from nothing, but m_device is left alone, so it may be set
  // before the call.
  parts.m_bits = 0;
  parts.m_segments.clear();
  const size_t length = text.size();
  if (length == 1) {
    if (text == "/") parts.m_bits = kPathAbsolute;
  } else if (length > 1) {
    if (text[0] == '/') parts.m_bits |= kPathAbsolute;
    if (text[0] == '/' && text[1] == '/') parts.m_bits |= kPathUNC;
    // A bare "//" gets no trailing slash bit, or PrintPath would write a third separator.
    if (text.back() == '/' && text != "//") parts.m_bits |= kPathTrailingSlash;
  }
  if (text.empty() || text == "/" || text == "//") return;

  size_t begin = (parts.m_bits & kPathUNC) ? 2 : (parts.m_bits & kPathAbsolute) ? 1 : 0;
  size_t end = (parts.m_bits & kPathTrailingSlash) ? length - 1 : length;
  parts.m_segments.reserve(10);
  // For "/a/b/" begin is 1 and end is 4: the cuts at 2 and 4 give "a" and "b", then begin is 5 and
  // the loop stops.
  while (begin <= end) {
    size_t slash = text.find('/', begin);
    if (slash == std::string::npos || slash > end) slash = end;
    parts.m_segments.push_back(text.substr(begin, slash - begin));
    begin = slash + 1;
  }
  if (std::any_of(parts.m_segments.begin(), parts.m_segments.end(), IsDotSegment)) {
    FoldSegments(parts);
  }
}

void FoldSegments(PathParts& parts) {
  const bool absolute = (parts.m_bits & kPathAbsolute) != 0;
  std::vector<std::string> folded;
  folded.reserve(parts.m_segments.size());
  for (size_t i = 0; i < parts.m_segments.size(); ++i) {
    std::string& segment = parts.m_segments[i];
    if (segment == "..") {
      // "a/b/../c" becomes "a/c". With nothing left to remove, a relative path keeps the "..", so
      // "../../a" is unchanged, while an absolute one drops it: "/../a" becomes "/a".
      if (!folded.empty() && folded.back() != "..") {
        folded.pop_back();
      } else if (!absolute) {
        folded.push_back(std::move(segment));
      }
    } else if (segment == ".") {
      if (i == 0 && !absolute) folded.push_back(std::move(segment));
    } else {
      folded.push_back(std::move(segment));
    }
  }
  parts.m_segments = std::move(folded);
  // This gives "/a/../" the same flags as a parsed "/".
  if (parts.m_segments.empty()) parts.m_bits &= ~kPathTrailingSlash;
}

// The flag bits are not mixed in, so "a" and "/a" hash alike; segment order does count. The sum
// wraps at 32 bits.
uint32 PathHash(const PathParts& parts) {
  uint32 hash = parts.m_device.empty() ? 17u : TextHash(parts.m_device);
  for (const std::string& segment : parts.m_segments) hash = TextHash(segment) + hash * 37u;
  return hash;
}

std::string PrintPath(const PathParts& parts, char separator) {
  std::string text = parts.m_device;
  if (parts.m_bits & kPathAbsolute) text.push_back(separator);
  if (parts.m_bits & kPathUNC) text.push_back(separator);
  for (size_t i = 0; i < parts.m_segments.size(); ++i) {
    if (i > 0) text.push_back(separator);
    text += parts.m_segments[i];
  }
  if (parts.m_bits & kPathTrailingSlash) text.push_back(separator);
  return text;
}

}  // namespace kelaux
