// The byte and character buffers: sizes, growth and refills.
#include <gtest/gtest.h>

#include "streams/byte_buffer.h"
#include "streams/stream_fakes.h"

using namespace streamtest;

namespace {

// Checks that the byte and wide character buffers keep their data while being refilled or resized.
// Fill moves the last bytes, as many as its third argument says, to the front, reads new ones
// behind them and returns how many were new, or -1 with the reason in rv. Grow sets the exact size
// asked for unless the bytes in use would not fit.
TEST(ByteBuffer, FillKeepsTheTailAndReadsBehindIt) {
  kelcore::InterfacePtr<qvIByteBuffer> buffer;
  ASSERT_EQ(kelcore::NewByteBuffer(4, buffer.Receive()), KEL_OK);
  EXPECT_EQ(buffer->GetBufferSize(), 32u);  // never below 32
  EXPECT_EQ(buffer->GetLength(), 0u);

  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput("0123456789", 6));
  qvresult rv = KEL_E_UNEXPECTED;
  EXPECT_EQ(buffer->Fill(&rv, source.Get(), 0), 6);
  EXPECT_EQ(rv, KEL_OK);
  EXPECT_EQ(std::string(buffer->GetBuffer(), buffer->GetLength()), "012345");
  // Keeps "45" and adds the remaining "6789": four new bytes, six held.
  EXPECT_EQ(buffer->Fill(&rv, source.Get(), 2), 4);
  EXPECT_EQ(std::string(buffer->GetBuffer(), buffer->GetLength()), "456789");

  EXPECT_EQ(buffer->Fill(&rv, source.Get(), 7), -1);  // more kept than held
  EXPECT_EQ(rv, KEL_E_BUFFER_CANNOT_FILL);
  EXPECT_EQ(buffer->Fill(&rv, nullptr, 0), -1);
  EXPECT_EQ(rv, KEL_E_BUFFER_CANNOT_FILL);
  // Both refused fills left the six bytes alone.
  EXPECT_EQ(buffer->GetLength(), 6u);
}

// Growing below the bytes in use would cut them: refused, the data stays.
TEST(ByteBuffer, GrowKeepsTheBytesInUseAndRefusesToCutThem) {
  kelcore::InterfacePtr<qvIByteBuffer> buffer;
  ASSERT_EQ(kelcore::NewByteBuffer(64, buffer.Receive()), KEL_OK);
  std::string bytes(40, 'q');
  auto source = kelcore::InterfacePtr<qvIInputStream>::Adopt(new ScriptedInput(bytes));
  qvresult rv;
  ASSERT_EQ(buffer->Fill(&rv, source.Get(), 0), 40);
  EXPECT_FALSE(buffer->Grow(39));
  EXPECT_EQ(buffer->GetBufferSize(), 64u);
  // Exactly the 40 bytes in use still fit, so Grow can also shrink the buffer.
  EXPECT_TRUE(buffer->Grow(40));
  EXPECT_EQ(buffer->GetBufferSize(), 40u);
  EXPECT_EQ(std::string(buffer->GetBuffer(), buffer->GetLength()), bytes);
  EXPECT_TRUE(buffer->Grow(4096));
  EXPECT_EQ(std::string(buffer->GetBuffer(), buffer->GetLength()), bytes);

  kelcore::InterfacePtr<qvIUnicharBuffer> units;
  ASSERT_EQ(kelcore::NewUnicharBuffer(0, units.Receive()), KEL_OK);
  EXPECT_EQ(units->GetBufferSize(), 32u);
  EXPECT_TRUE(units->Grow(100));
  EXPECT_EQ(units->GetBufferSize(), 100u);
}

}  // namespace
