// The framework for the stream tests that create components: started in
// SetUp and shut down in TearDown, so every test has a fresh component
// manager.
#pragma once

#include <gtest/gtest.h>

#include "streams/stream_fakes.h"

namespace streamtest {

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KEL_Init(m_services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
  }
  void TearDown() override {
    if (m_services) KEL_Shutdown(m_services.Detach());
  }

  template <class I>
  kelcore::InterfacePtr<I> Create(const char* contractId) {
    kelcore::InterfacePtr<qvIComponentManager> manager;
    EXPECT_EQ(KEL_GetComponents(manager.Receive()), KEL_OK);
    kelcore::InterfacePtr<I> object;
    if (manager) {
      EXPECT_EQ(manager->CreateInstanceByContractID(contractId, nullptr, I::kIID, object.ReceiveVoid()), KEL_OK)
          << contractId;
    }
    return object;
  }

  kelcore::InterfacePtr<qvIServiceManager> m_services;
};

template <class I>
kelcore::InterfacePtr<I> As(qvIBase* object) {
  kelcore::InterfacePtr<I> out;
  if (object) {
    EXPECT_EQ(object->QueryInterface(I::kIID, out.ReceiveVoid()), KEL_OK);
  }
  return out;
}

}  // namespace streamtest
