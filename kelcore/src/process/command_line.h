// Command lines for CreateProcess: arguments joined so that the child's C
// runtime parses every one back exactly as it was given.
#pragma once

#include <string>

namespace kelcore {

// Appends `arg` (after a space unless `line` is empty). It is enclosed in
// double quotes when it is empty, holds white space, or `quote` asks for it;
// backslashes are doubled only where they stand before a double quote (an
// inner one, or the closing one), and inner double quotes are escaped.
template <class C>
void AppendArgument(std::basic_string<C>& line, const C* arg, bool quote = false) {
  if (!line.empty()) line += C(' ');
  if (!quote) {
    quote = !*arg;
    for (const C* p = arg; *p && !quote; ++p) {
      quote = *p == C(' ') || *p == C('\f') || *p == C('\n') || *p == C('\r') || *p == C('\t') ||
              *p == C('\v');
    }
  }
  if (quote) line += C('"');
  size_t backslashes = 0;
  for (const C* p = arg;; ++p) {
    if (*p == C('\\')) {
      ++backslashes;
      continue;
    }
    if (*p == C('"')) {
      line.append(2 * backslashes + 1, C('\\'));
      line += C('"');
    } else if (!*p) {
      line.append(quote ? 2 * backslashes : backslashes, C('\\'));
      break;
    } else {
      line.append(backslashes, C('\\'));
      line += *p;
    }
    backslashes = 0;
  }
  if (quote) line += C('"');
}

}  // namespace kelcore
