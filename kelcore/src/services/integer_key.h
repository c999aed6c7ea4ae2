// A hash-table key that is a 32-bit number (an error module, a result code).
#pragma once

#include <new>

#include "collections/keyed_hashtable.h"
#include "kel/binary_streams.h"

namespace kelcore {

class IntegerKey final : public HashKey {
 public:
  explicit IntegerKey(uint32 value) : m_value(value) {}

  uint32 HashCode() const override { return m_value; }
  bool Equals(const HashKey* other) const override {
    return static_cast<const IntegerKey*>(other)->m_value == m_value;
  }
  HashKey* Clone() const override { return new (std::nothrow) IntegerKey(m_value); }
  qvresult Write(qvIObjectOutputStream* stream) const override {
    return stream ? stream->Write32(m_value) : KEL_E_POINTER;
  }

  uint32 Value() const { return m_value; }

 private:
  uint32 m_value;
};

}  // namespace kelcore
