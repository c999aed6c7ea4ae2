// A bounded fuzz run of one parser inside a test program. The seeds, then
// mutated inputs, go to the target one at a time; the run fails on
//   - a crash: the input is in "<name>.current" (8 bytes of length, then
//     the bytes) before each call, and a crash handler saves it as
//     "<name>-crash.bin" and prints it as hex;
//   - a hang: an input that takes longer than hangMs is printed and saved
//     as "<name>-hang.bin" by a watchdog thread, which ends the process;
//   - growing memory: private bytes past memoryGrowth above what they were
//     after the warm-up (the first tenth of the run), looked at every 256
//     inputs; the last input before the look that saw it is saved as
//     "<name>-memory.bin";
//   - a broken invariant: the target's own message; the input is saved as
//     "<name>-failure-<n>.bin".
// Files go to %TOVEMO_FUZZ_DIR%, else the folder "fuzz" beside the
// executable. TOVEMO_FUZZ_SECONDS runs for that long instead of `inputs`
// inputs; TOVEMO_FUZZ_SEED replaces the fixed seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

// Empty when the input was handled as it should be, else what was wrong.
using Target = std::function<std::string(const std::string& input)>;

struct Options {
  std::string name;
  std::vector<std::string> corpus;
  std::vector<std::string> dictionary;
  uint64_t inputs = 20000;
  uint64_t seed = 20261217;
  size_t maxSize = 16 * 1024;
  size_t memoryGrowth = 8 * 1024 * 1024;
  uint32_t hangMs = 2000;
};

struct Result {
  uint64_t inputs = 0;
  double seconds = 0;
  // One line per failure, naming the saved input.
  std::vector<std::string> failures;
  std::string Summary() const;
};

Result Run(const Options& options, const Target& target);

// The folder the inputs are saved in (made when missing), with a trailing "\".
std::wstring OutputFolder();
// The bytes of a file (empty when it cannot be read): for regression cases
// kept as files.
std::string ReadFileBytes(const std::wstring& path);

}  // namespace fuzz
