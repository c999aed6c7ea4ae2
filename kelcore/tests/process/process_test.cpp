// The process object: the command line a child gets (read back by the
// recorder child program), blocking and detached runs, and the refusals.
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "child_record.h"
#include "files/file_test_support.h"
#include "framework_objects.h"

using namespace testsupport;
using filetest::NewFile;
using filetest::TempFolder;

namespace {

// Handles this process has open: every handle value it answers for. Values
// are multiples of four, the lowest free one handed out first. (The system's
// list of every process's handles is no measure here: Wine's server walks it
// while other processes start and end, and failed beside them.)
ULONG OpenHandles() {
  ULONG open = 0;
  DWORD flags;
  for (ULONG_PTR value = 4; value < 0x10000; value += 4)
    open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
  return open;
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    m_process = NewByContractID<qvIProcess>(KEL_PROCESS_CONTRACTID);
    ASSERT_TRUE(m_process);
    kelcore::InterfacePtr<qvILocalFile> recorder = NewFile(RecorderPath());
    ASSERT_TRUE(recorder);
    ASSERT_EQ(m_process->Init(recorder.Get()), KEL_OK);
  }

  // A blocking run with `args`; what the child recorded.
  ChildRecord RunRecorded(const std::vector<const char*>& args, qvresult* rv = nullptr, uint32* pid = nullptr) {
    TempFile record(L"process");
    ScopedVariable file("KEL_RECORD_FILE", record.NativePath().c_str());
    qvresult result = m_process->Run(true, const_cast<const char**>(args.data()),
                                     static_cast<uint32>(args.size()), pid);
    if (rv) *rv = result;
    return ReadChildRecord(record.Path());
  }

  kelcore::InterfacePtr<qvIProcess> m_process;
};

TEST_F(Process, EveryArgumentReachesTheChildAsGiven) {
  const std::vector<std::vector<const char*>> cases = {
      {"a b", "c\\\"d"},                       // a space; a quote after a backslash
      {"ends in a slash\\"},                   // backslashes before the closing quote are doubled
      {""},                                    // an empty argument stays an argument
      {"x", "", "y"},
      {"\"quoted\"", "\\\\server\\share", "two\\\\"},
      {"tab\there", "new\nline", "form\ffeed", "vt\vx", "cr\rx"},
      {"a\\\\\"b"},                            // two backslashes and a quote
      {},
  };
  for (const auto& args : cases) {
    qvresult rv = KEL_E_FAIL;
    ChildRecord record = RunRecorded(args, &rv);
    ASSERT_EQ(rv, KEL_OK);
    ASSERT_TRUE(record.present);
    ASSERT_EQ(record.args.size(), args.size()) << record.commandLine;
    for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(record.args[i], args[i]) << record.commandLine;
  }
}

TEST_F(Process, TheCommandLineQuotesOnlyWhereItMust) {
  ChildRecord record = RunRecorded({"a b", "c\\\"d", "e\\f", "g h\\"});
  ASSERT_TRUE(record.present);
  size_t after = record.commandLine.find(".exe");
  ASSERT_NE(after, std::string::npos);
  EXPECT_EQ(record.commandLine.substr(after + 4), R"( "a b" c\\\"d e\f "g h\\")");
}

TEST_F(Process, ABlockingRunKeepsTheExitCodeAndTellsTheProcessId) {
  int32 exitValue = 0;
  EXPECT_EQ(m_process->GetExitValue(&exitValue), KEL_OK);
  EXPECT_EQ(exitValue, -1);
  ScopedVariable code("KEL_RECORD_EXIT", "7");
  uint32 pid = 0;
  qvresult rv = KEL_E_FAIL;
  ChildRecord record = RunRecorded({"x"}, &rv, &pid);
  ASSERT_EQ(rv, KEL_OK);
  ASSERT_TRUE(record.present);
  EXPECT_EQ(pid, record.pid);
  EXPECT_EQ(m_process->GetExitValue(&exitValue), KEL_OK);
  EXPECT_EQ(exitValue, 7);
}

TEST_F(Process, ADetachedRunReturnsAtOnce) {
  TempFile record(L"process");
  ScopedVariable file("KEL_RECORD_FILE", record.NativePath().c_str());
  const char* args[] = {"detached"};
  uint32 pid = 0;
  ASSERT_EQ(m_process->Run(false, args, 1, &pid), KEL_OK);
  EXPECT_NE(pid, 0u);
  ASSERT_TRUE(WaitForFile(record.Path(), 20000));
  ChildRecord child = ReadChildRecord(record.Path());
  EXPECT_EQ(child.pid, pid);
  int32 exitValue = 0;
  m_process->GetExitValue(&exitValue);
  EXPECT_EQ(exitValue, -1);
}

TEST_F(Process, RunsLeaveNoHandleOfTheChildOpen) {
  // One detached and one blocking run.
  auto runBoth = [this] {
    TempFile record(L"process");
    ScopedVariable file("KEL_RECORD_FILE", record.NativePath().c_str());
    const char* args[] = {"detached"};
    ASSERT_EQ(m_process->Run(false, args, 1, nullptr), KEL_OK);
    ASSERT_TRUE(WaitForFile(record.Path(), 20000));
    ASSERT_TRUE(RunRecorded({"blocking"}).present);
  };
  // The first runs open what the process then keeps (the framework's and
  // the system's own handles); the count starts after them.
  ASSERT_NO_FATAL_FAILURE(runBoth());
  ULONG before = OpenHandles();
  ASSERT_GT(before, 0u);
  for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(runBoth());
  // Each leak would be one or two handles a run; a little room for handles
  // the framework's own threads open meanwhile.
  EXPECT_LE(OpenHandles(), before + 2);
}

TEST_F(Process, RefusesMissingArguments) {
  const char* withNull[] = {"a", nullptr};
  EXPECT_EQ(m_process->Run(true, nullptr, 1, nullptr), KEL_E_INVALIDARG);
  EXPECT_EQ(m_process->Run(true, withNull, 2, nullptr), KEL_E_INVALIDARG);
  EXPECT_EQ(m_process->Run(true, nullptr, 0, nullptr), KEL_OK);  // no arguments at all
}

TEST(ProcessInit, NeedsAnExecutableFile) {
  kelcore::InterfacePtr<qvIProcess> process = NewByContractID<qvIProcess>(KEL_PROCESS_CONTRACTID);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Run(true, nullptr, 0, nullptr), KEL_E_NOT_INITIALIZED);
  EXPECT_EQ(process->Init(nullptr), KEL_E_POINTER);
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  kelcore::InterfacePtr<qvILocalFile> directory = NewFile(folder.Path());
  EXPECT_EQ(process->Init(directory.Get()), KEL_E_FAIL);
  EXPECT_EQ(process->Run(true, nullptr, 0, nullptr), KEL_E_NOT_INITIALIZED);

  // A file that is not a program is taken, but cannot be started.
  ASSERT_TRUE(filetest::WriteBytes(folder / L"notes.txt", "not a program"));
  kelcore::InterfacePtr<qvILocalFile> notes = NewFile(folder / L"notes.txt");
  ASSERT_EQ(process->Init(notes.Get()), KEL_OK);
  EXPECT_EQ(process->Run(true, nullptr, 0, nullptr), KEL_E_FILE_LAUNCH_FAILED);

  uint32 value = 0;
  EXPECT_EQ(process->AttachToProcess(1), KEL_E_NOTIMPL);
  EXPECT_EQ(process->GetProcessID(&value), KEL_E_NOTIMPL);
  EXPECT_EQ(process->GetSignature(&value), KEL_E_NOTIMPL);
  EXPECT_EQ(process->Kill(), KEL_OK);
}

bool MakeShortcut(const std::wstring& link, const std::wstring& target) {
  IShellLinkW* shell = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell))))
    return false;
  bool saved = false;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(shell->SetPath(target.c_str())) &&
      SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    saved = SUCCEEDED(persist->Save(link.c_str(), TRUE));
    persist->Release();
  }
  shell->Release();
  return saved;
}

TEST(ProcessInit, AShortcutRunsItsTarget) {
  CoInitialize(nullptr);
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  ASSERT_TRUE(MakeShortcut(folder / L"recorder.lnk", RecorderPath()));
  kelcore::InterfacePtr<qvIProcess> process = NewByContractID<qvIProcess>(KEL_PROCESS_CONTRACTID);
  ASSERT_TRUE(process);
  kelcore::InterfacePtr<qvILocalFile> link = NewFile(folder / L"recorder.lnk", true);
  ASSERT_EQ(process->Init(link.Get()), KEL_OK);
  TempFile record(L"process");
  ScopedVariable file("KEL_RECORD_FILE", record.NativePath().c_str());
  const char* args[] = {"through a link"};
  ASSERT_EQ(process->Run(true, args, 1, nullptr), KEL_OK);
  ChildRecord child = ReadChildRecord(record.Path());
  ASSERT_TRUE(child.present);
  ASSERT_EQ(child.args.size(), 1u);
  EXPECT_EQ(child.args[0], "through a link");
  CoUninitialize();
}

}  // namespace
