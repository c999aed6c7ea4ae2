// A small seeded mutator for the parsers' fuzz runs: bit flips, byte
// changes, inserts and deletes, copied ranges, splices of two corpus
// entries, the format's own tokens and boundary numbers. The same seed
// gives the same inputs on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// splitmix64: small, fast and the same everywhere (the standard library's
// distributions are not).
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t Next();
  // 0 .. bound - 1; 0 for a bound of 0.
  size_t Below(size_t bound) { return bound ? static_cast<size_t>(Next() % bound) : 0; }

 private:
  uint64_t m_state;
};

class Mutator {
 public:
  // corpus: the seed inputs (at least one); dictionary: tokens of the
  // format ("<div", "%24", an IHDR tag ...); inputs never exceed maxSize.
  Mutator(uint64_t seed, std::vector<std::string> corpus, std::vector<std::string> dictionary, size_t maxSize);

  // A corpus entry changed by one to eight edits.
  std::string Next();
  // One edit of `data` in place.
  void Edit(std::string& data);

 private:
  const std::string& AnyEntry();

  Random m_random;
  std::vector<std::string> m_corpus;
  std::vector<std::string> m_dictionary;
  size_t m_maxSize;
};

}  // namespace fuzz
