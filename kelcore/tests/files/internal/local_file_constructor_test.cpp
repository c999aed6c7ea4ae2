// The component constructor of the local file.
#include <gtest/gtest.h>

#include "files/file_test_support.h"
#include "files/local_file.h"

using namespace filetest;

namespace {

TEST(LocalFileConstructor, RefusesAnOuterObjectAndAnswersTheFileInterfaces) {
  kelcore::InterfacePtr<qvILocalFile> outer = NewFile(L"C:\\outer");
  // A non-null start value gives the next check its meaning: the out pointer has to be cleared
  // even when aggregation is refused.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(kelcore::LocalFileConstructor(outer.Get(), qvIFile::kIID, &out), KEL_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(kelcore::LocalFileConstructor(nullptr, qvIFile::kIID, nullptr), KEL_E_POINTER);

  const qvID answered[] = {qvIBase::kIID, qvIFile::kIID, qvILocalFile::kIID,
                           qvIWindowsLocalFile::kIID};
  // A new object is requested through each listed interface and then asked for qvILocalFile, so
  // whichever interface came first, it has to lead to a local file whose path is still empty.
  for (const qvID& iid : answered) {
    kelcore::InterfacePtr<qvIBase> object;
    ASSERT_EQ(kelcore::LocalFileConstructor(nullptr, iid, object.ReceiveVoid()), KEL_OK);
    kelcore::InterfacePtr<qvILocalFile> file;
    ASSERT_EQ(object->QueryInterface(qvILocalFile::kIID, file.ReceiveVoid()), KEL_OK);
    EXPECT_EQ(PathOf(file.Get()), L"");
  }
  // An interface the object does not answer must leave the caller holding nothing.
  kelcore::InterfacePtr<qvIBase> none;
  EXPECT_EQ(kelcore::LocalFileConstructor(nullptr, qvIEnumerator::kIID, none.ReceiveVoid()), KEL_E_NOINTERFACE);
  EXPECT_FALSE(none);
}

}  // namespace
