/*
 * Makes inputs by changing copies of corpus entries. Next copies one entry and sends the copy
 * through Edit one to eight times, so the corpus stays as it was given. Each choice is a draw from
 * the one Random member, so the order and number of draws decide what a seed reproduces.
 */
#include "mutator.h"

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

const uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, '\n', '\r', ' ', '%', '&', '=', '<', '>', '/', '\\'};
const uint32_t kNumbers[] = {0,          1,          0x7F,       0x80,       0xFF,       0x100,
                             0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000u,
                             0xFFFFFFFF, 0x01000000, 0x00FFFFFF, 0x40000000, 32768,      65000};

}  // namespace

uint64_t Random::Next() {
  uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Mutator::Mutator(uint64_t seed, std::vector<std::string> corpus, std::vector<std::string> dictionary, size_t maxSize)
    : m_random(seed), m_corpus(std::move(corpus)), m_dictionary(std::move(dictionary)), m_maxSize(maxSize) {
  // An empty corpus becomes one empty entry, so AnyEntry has something to index and inputs grow
  // from inserts alone.
  if (m_corpus.empty()) m_corpus.emplace_back();
}

const std::string& Mutator::AnyEntry() { return m_corpus[m_random.Below(m_corpus.size())]; }

std::string Mutator::Next() {
  std::string data = AnyEntry();
  const size_t edits = 1 + m_random.Below(8);
  for (size_t i = 0; i < edits; ++i) Edit(data);
  if (data.size() > m_maxSize) data.resize(m_maxSize);
  return data;
}

void Mutator::Edit(std::string& data) {
  Random& r = m_random;
  const size_t size = data.size();
  // Drawn before the case is chosen, even for cases that ignore it; moving it would shift the
  // later draws and change a seed's inputs.
  const size_t at = r.Below(size + 1);  // a place between bytes (size: the end)
  switch (r.Below(12)) {
    case 0:  // flip a bit
      if (size) data[r.Below(size)] ^= static_cast<char>(1u << r.Below(8));
      break;
    case 1:  // any byte
      if (size) data[r.Below(size)] = static_cast<char>(r.Next());
      break;
    case 2:  // a byte that parsers treat specially
      if (size) data[r.Below(size)] = static_cast<char>(kBytes[r.Below(sizeof kBytes)]);
      break;
    case 3:  // a little arithmetic on a byte
      // Below(33) gives 0 to 32, so the byte moves by -16 to +16.
      if (size) data[r.Below(size)] += static_cast<char>(static_cast<int>(r.Below(33)) - 16);
      break;
    case 4: {  // insert random bytes
      std::string bytes(1 + r.Below(8), '\0');
      for (char& c : bytes) c = static_cast<char>(r.Next());
      data.insert(at, bytes);
      break;
    }
    case 5:  // delete a range
      if (at < size) data.erase(at, 1 + r.Below(std::min<size_t>(size - at, 64)));
      break;
    case 6:  // copy a range elsewhere
      if (size) {
        const size_t from = r.Below(size);
        // A copy of 1 to 128 bytes, cut at the end of data.
        const std::string piece = data.substr(from, 1 + r.Below(std::min<size_t>(size - from, 128)));
        data.insert(r.Below(size + 1), piece);
      }
      break;
    case 7: {  // splice: this entry's head with another's tail
      const std::string& other = AnyEntry();
      data = data.substr(0, at) + other.substr(r.Below(other.size() + 1));
      break;
    }
    case 8:  // insert a token
      if (!m_dictionary.empty()) data.insert(at, m_dictionary[r.Below(m_dictionary.size())]);
      break;
    case 9:  // overwrite with a token
      if (!m_dictionary.empty()) {
        const std::string& token = m_dictionary[r.Below(m_dictionary.size())];
        // Near the end fewer bytes are replaced than the token has, and data grows: size 10, place
        // 8 and a 5-byte token replace 2 bytes and give 13.
        data.replace(at, std::min(token.size(), size - at), token);
      }
      break;
    case 10: {  // a boundary number, 1, 2 or 4 bytes, either byte order
      const uint32_t number = kNumbers[r.Below(sizeof kNumbers / sizeof kNumbers[0])];
      const size_t width = size_t(1) << r.Below(3);
      // A number that would run past the end is dropped.
      if (at + width > size) break;
      const bool big = r.Below(2) != 0;
      for (size_t i = 0; i < width; ++i) {
        // For 0x7FFF in 2 bytes, big shifts by 8 then 0 and writes 7F FF; little writes FF 7F.
        const size_t shift = 8 * (big ? width - 1 - i : i);
        data[at + i] = static_cast<char>(number >> shift);
      }
      break;
    }
    default:  // cut the end off
      data.resize(at);
      break;
  }
  // Inserts, splices and tokens can overshoot, so the limit is applied after each edit.
  if (data.size() > m_maxSize) data.resize(m_maxSize);
}

}  // namespace fuzz
