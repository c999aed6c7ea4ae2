// The tests' module set-up: the test executable is the resource instance.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "winkit/common_controls.h"
#include "winkit/window_module.h"

namespace {

class ShellEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(winkit::InitCommonControlClasses());
    winkit::WindowModule().SetResourceInstance(GetModuleHandleW(nullptr));
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override { CoUninitialize(); }
};

::testing::Environment* const g_registered = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

}  // namespace
