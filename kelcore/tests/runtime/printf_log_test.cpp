/*
 * Tests the narrow printf family and the logging built beside it. The printf tests cover
 * truncation, refused sizes and heap strings that grow by appending. The log tests send output to
 * a temporary file, switch logging away from it and read the file back. Module levels are checked
 * in a child process, which reports through a second file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "test_support.h"

TEST(NarrowPrintf, SnprintfCutsAndTerminates) {
  char buf[8];
  // The filler shows any byte written past the given size.
  memset(buf, 'x', sizeof buf);
  // A size of 4 leaves room for three characters and the terminator; the return value counts the
  // characters written, not the six wanted.
  EXPECT_EQ(KEL_snprintf(buf, 4, "%s", "abcdef"), 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'x');

  memset(buf, 'x', sizeof buf);
  EXPECT_EQ(KEL_snprintf(buf, 0, "%s", "abc"), 0u);
  // As an unsigned size, -1 is 4294967295; it is refused like 0, with the buffer untouched.
  EXPECT_EQ(KEL_snprintf(buf, static_cast<uint32>(-1), "%s", "abc"), 0u);
  EXPECT_EQ(buf[0], 'x');

  EXPECT_EQ(KEL_snprintf(buf, sizeof buf, "%d-%s", 42, "z"), 4u);
  EXPECT_STREQ(buf, "42-z");
}

TEST(NarrowPrintf, HeapFormsAndAppend) {
  char* s = KEL_smprintf("%s=%lld", "n", 1234567890123LL);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "n=1234567890123");
  // The append takes over the old string, so only the pointer it returns is used and freed from
  // here on.
  s = KEL_sprintf_append(s, " [%x]", 255);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "n=1234567890123 [ff]");
  KEL_smprintf_free(s);

  // Appending to null starts a new string.
  char* fresh = KEL_sprintf_append(nullptr, "%c%c", 'o', 'k');
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh, "ok");
  KEL_smprintf_free(fresh);
}

namespace {
std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name;
}

// Binary mode keeps line endings as they were written. A file that cannot be opened yields an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(Log, LinesGoToTheLogFileWithThreadPrefix) {
  std::string path = TempPath("kelcore-log-test.log");
  // Removes what an earlier run may have left, so that the line count below is exact.
  DeleteFileA(path.c_str());
  ASSERT_EQ(KEL_LogSetFile(path.c_str()), 1);
  KEL_LogPrint("hello %d", 5);
  // This message brings its own newline and the first does not; both must end up as a single line.
  KEL_LogPrint("second line\n");
  KEL_LogPrint("%s", std::string(1000, 'a').c_str());
  KEL_LogFlush();
  ASSERT_EQ(KEL_LogSetFile("WinDebug"), 1);  // closes the file

  std::string text = ReadFile(path);
  std::istringstream lines(text);
  std::string l1, l2, l3, extra;
  ASSERT_TRUE(std::getline(lines, l1));
  ASSERT_TRUE(std::getline(lines, l2));
  ASSERT_TRUE(std::getline(lines, l3));
  EXPECT_FALSE(std::getline(lines, extra));  // one newline each, none doubled
  EXPECT_NE(l1.find("]: hello 5"), std::string::npos) << l1;
  // The first bracket comes right after the leading digits, so the prefix starts with a number.
  EXPECT_EQ(l1.find('['), l1.find_first_not_of("0123456789"));
  EXPECT_NE(l2.find("]: second line"), std::string::npos);
  // A long message is written whole on one line.
  EXPECT_NE(l3.find("]: " + std::string(1000, 'a')), std::string::npos);
  DeleteFileA(path.c_str());
}

TEST(Log, UnopenableFileIsRefused) {
  EXPECT_EQ(KEL_LogSetFile("Q:\\no\\such\\folder\\x.log"), 0);
}

TEST(Log, ModuleCopiesItsName) {
  char name[] = "kelcore-test-module";
  KEL_LogModule* m = KEL_LogCreateModule(name);
  ASSERT_NE(m, nullptr);
  // Changing the caller's buffer shows whether the module kept its own copy.
  name[0] = 'X';
  EXPECT_STREQ(m->name, "kelcore-test-module");
}

// NSPR_LOG_MODULES is read when the runtime starts, so its effect is checked
// in a child copy of this program started with the variable set.
TEST(Log, ModuleLevelComesFromTheEnvironment) {
  char self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  std::string out = TempPath("kelcore-log-level.txt");
  DeleteFileA(out.c_str());
  // The child inherits this environment because CreateProcessA gets no block of its own, so the
  // variables are set before the call and removed after it.
  SetEnvironmentVariableA("NSPR_LOG_MODULES", "kelcore-level:4");
  SetEnvironmentVariableA("KELCORE_TEST_LEVEL_FILE", out.c_str());
  // The quotes keep a program path with spaces together as one argument.
  std::string cmd = std::string("\"") + self +
                    "\" --gtest_also_run_disabled_tests --gtest_filter=Log.DISABLED_ReportModuleLevel";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  SetEnvironmentVariableA("NSPR_LOG_MODULES", nullptr);
  SetEnvironmentVariableA("KELCORE_TEST_LEVEL_FILE", nullptr);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  // Starts as a failure, so the check cannot pass if the exit code is not obtained.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
  // A module that the variable does not name stays at level 0.
  EXPECT_EQ(ReadFile(out), "kelcore-level=4 other=0");
  DeleteFileA(out.c_str());
}

// Helper run only as the child of the test above.
TEST(Log, DISABLED_ReportModuleLevel) {
  const char* out = getenv("KELCORE_TEST_LEVEL_FILE");
  ASSERT_NE(out, nullptr);
  KEL_LogModule* m = KEL_LogCreateModule("kelcore-level");
  KEL_LogModule* other = KEL_LogCreateModule("kelcore-other");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // child exits.
  std::ofstream(out) << "kelcore-level=" << m->level << " other=" << other->level;
}
