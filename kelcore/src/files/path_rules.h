// The path rules of the local file: which full paths are accepted, how a
// path is normalised, and which names may be appended. Paths are drive
// paths ("C:", "C:\dir") or network paths ("\\server\share\dir"); the
// trailing backslash of a root is not kept.
#pragma once

#include <string>

#include "kel/results.h"

namespace kelcore {

// 0 and the path to keep (one trailing backslash dropped); 0x80004005 for
// the empty text; 0x80520001 for anything that is not a full path.
qvresult AcceptPath(std::wstring& path);

// Removes ".", "..", doubled backslashes and runs of dots, resolves a
// drive-relative path against that drive's current directory and cuts
// trailing spaces and dots; ".." never climbs into the root.
qvresult NormalizePath(std::wstring& path);

// One name of a directory entry: not empty, not made of dots only, and
// without separators, ":" (streams and drives), wildcards or control units.
bool IsPlainName(const std::wstring& name);

// 0 when `node` may be appended: one plain name, or for a relative path
// plain names joined by single backslashes; 0x80520001 otherwise.
qvresult CheckAppendedName(const std::wstring& node);
qvresult CheckAppendedRelativePath(const std::wstring& node);

// The text after the last backslash, or the whole path.
std::wstring LeafOf(const std::wstring& path);

// True when the path ends in ".lnk", letters in any case.
bool HasShortcutSuffix(const std::wstring& path);

}  // namespace kelcore
