// A runnable that throws, over the internal copy: on i686 an exception only
// unwinds through the frames of the module that threw it (each module has its
// own unwinder and tables), so the thread's entry catches only what a
// runnable of its own module throws, as kelcore's own runnables are.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "kel/interface_ptr.h"
#include "threads/test_runnable.h"

TEST(ThrowingRunnable, IsLoggedAndItsThreadEnds) {
  char folder[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "thl", 0, path), 0u);
  // Levels are read as a module is made, at the failure. The runtime takes
  // its file from NSPR_LOG_FILE as it starts, or from KEL_LogSetFile later.
  _putenv("NSPR_LOG_MODULES=kelcore:2");
  _putenv((std::string("NSPR_LOG_FILE=") + path).c_str());
  ASSERT_EQ(KEL_LogSetFile(path), 1);
  TestRunnable runnable([] { throw std::bad_alloc(); });
  kelcore::InterfacePtr<qvIThread> t;
  ASSERT_EQ(KEL_StartThread(t.Receive(), &runnable, 0, KEL_JOINABLE_THREAD, KEL_PRIORITY_NORMAL,
                            KEL_GLOBAL_THREAD),
            0);
  EXPECT_EQ(t->Join(), 0);
  EXPECT_EQ(runnable.Refs(), 0) << "the runnable is released although it threw";
  KEL_LogFlush();
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_NE(content.str().find("kelcore: a thread's runnable failed (0x8007000E)"), std::string::npos)
      << content.str();
}
