// The log line of a catch-all that cannot hand its failure on: the place
// and the code, in the named module's log, once per kind for a loop's place.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "kelhelpers/boundary.h"

namespace {

qvresult Caught(void (*raise)(), bool once, const char* module, const char* where) {
  try {
    raise();
    return KEL_OK;
  } catch (...) {
    return once ? KEL::ReportExceptionOnce(module, where) : KEL::ReportException(module, where);
  }
}

void RaiseBadAlloc() { throw std::bad_alloc(); }
void RaiseInvalidArg() { KEL::ThrowInvalidArg(); }

size_t Count(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// What the runtime's log file holds once it is flushed.
std::string FlushedLog(const char* path) {
  KEL_LogFlush();
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

TEST(CaughtFailure, LogsThePlaceAndTheCodeAndALoopsPlaceOncePerCode) {
  char folder[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "cfl", 0, path), 0u);
  // Levels are read as a module is made, at the failure. The runtime takes
  // its file from NSPR_LOG_FILE as it starts, or from KEL_LogSetFile later.
  _putenv("NSPR_LOG_MODULES=kelhelpers-test:2,kelhelpers-quiet:1");
  _putenv((std::string("NSPR_LOG_FILE=") + path).c_str());
  ASSERT_EQ(KEL_LogSetFile(path), 1);

  EXPECT_EQ(Caught(RaiseInvalidArg, false, "kelhelpers-test", "opening a test file"), KEL_E_INVALIDARG);
  EXPECT_EQ(Caught(RaiseInvalidArg, false, "kelhelpers-test", "opening a test file"), KEL_E_INVALIDARG);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Caught(RaiseBadAlloc, true, "kelhelpers-test", "a test loop"), KEL_E_OUTOFMEMORY);
  }
  EXPECT_EQ(Caught(RaiseInvalidArg, true, "kelhelpers-test", "a test loop"), KEL_E_INVALIDARG);
  // Below the error level: the code comes back, nothing is written.
  EXPECT_EQ(Caught(RaiseBadAlloc, false, "kelhelpers-quiet", "a quiet place"), KEL_E_OUTOFMEMORY);
  const std::string log = FlushedLog(path);
  EXPECT_EQ(Count(log, "kelhelpers-test: opening a test file failed (0x80070057)"), 2u) << log;
  EXPECT_EQ(Count(log, "kelhelpers-test: a test loop failed (0x8007000E)"), 1u) << log;
  EXPECT_EQ(Count(log, "kelhelpers-test: a test loop failed (0x80070057)"), 1u) << log;
  EXPECT_EQ(Count(log, "a quiet place"), 0u) << log;
}

TEST(CaughtFailure, GuardedGivesTheBodysResultAndAThreadMainReportsItsFailure) {
  EXPECT_EQ(KEL::Guarded([] {}), KEL_OK);
  EXPECT_EQ(KEL::Guarded([] { return KEL_E_FILE_NOT_FOUND; }), KEL_E_FILE_NOT_FOUND);
  EXPECT_EQ(KEL::Guarded([]() -> qvresult { return 1; }), 1u);  // a success code passes as it is
  EXPECT_EQ(KEL::Guarded([] { RaiseInvalidArg(); }), KEL_E_INVALIDARG);
  EXPECT_EQ(KEL::Guarded([]() -> qvresult { throw std::bad_alloc(); }), KEL_E_OUTOFMEMORY);

  char folder[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "gtm", 0, path), 0u);
  _putenv("NSPR_LOG_MODULES=kelhelpers-test:2");
  _putenv((std::string("NSPR_LOG_FILE=") + path).c_str());
  ASSERT_EQ(KEL_LogSetFile(path), 1);
  EXPECT_EQ(KEL::GuardedThreadMain("kelhelpers-test", "a test thread", [] { RaiseInvalidArg(); }), KEL_E_INVALIDARG);
  EXPECT_EQ(KEL::GuardedThreadMain("kelhelpers-test", "a quiet thread", [] {}), KEL_OK);
  const std::string log = FlushedLog(path);
  EXPECT_EQ(Count(log, "kelhelpers-test: a test thread failed (0x80070057)"), 1u) << log;
  EXPECT_EQ(Count(log, "a quiet thread"), 0u) << log;
}
