// Adapts a one-byte bool to the framework's 32-bit boolean out-parameters:
//
//   bool done;
//   { BoolOutParam param(&done); CheckResult(object->IsDone(param)); }
//
// The integer starts at 0; when the adapter goes away (integer != 0) is
// stored into the bool.
#pragma once

#include "kelcore.h"

namespace KEL {

class BoolOutParam {
 public:
  explicit BoolOutParam(bool* target) : m_target(target) {}
  ~BoolOutParam() {
    if (m_target) *m_target = m_value != 0;
  }
  BoolOutParam(const BoolOutParam&) = delete;
  BoolOutParam& operator=(const BoolOutParam&) = delete;

  operator int32*() { return &m_value; }

 private:
  bool* m_target;
  int32 m_value = 0;
};

}  // namespace KEL
