// The constructors of the built-in component table share one contract: an
// outer object is refused, and nothing is handed out on failure.
#include <gtest/gtest.h>

#include "services/atom_service.h"
#include "components/builtin_components.h"
#include "services/directory_service.h"
#include "components/generic_factory.h"
#include "kelcore.h"
#include "files/local_file.h"
#include "properties/properties.h"
#include "values/supports_id.h"

namespace {

// Answers only for itself; never aggregates anything.
class Outer final : public qvIBase {
 public:
  KEL_METHOD QueryInterface(const qvID&, void** out) override {
    *out = nullptr;
    return KEL_E_NOINTERFACE;
  }
  // Fixed counts: the object lives on the test's stack, so a release must not delete it.
  KEL_METHOD_(uint32) AddRef() override { return 1; }
  KEL_METHOD_(uint32) Release() override { return 1; }
};

TEST(BuiltinConstructors, RefuseAnOuterObjectAndLeaveNoResult) {
  Outer outer;
  // Walks the whole table, so a row added later is checked without a change here.
  for (uint32 i = 0; i < kelcore::kBuiltinComponentCount; ++i) {
    const qvComponentInfo& row = kelcore::kBuiltinComponents[i];
    // "Properties" aggregates (its own tests cover it).
    if (!row.m_constructor || row.m_constructor == kelcore::PropertiesConstructor) continue;
    // Preset to a non-null value, so that the null check shows the constructor cleared it.
    void* out = &out;
    EXPECT_EQ(row.m_constructor(&outer, qvIBase::kIID, &out), KEL_E_NOAGGREGATION) << row.m_description;
    EXPECT_EQ(out, nullptr) << row.m_description;
  }
}

TEST(BuiltinConstructors, ThoseThatCheckTheirResultPointerFirstStillDo) {
  Outer outer;
  const qvConstructorProc checkFirst[] = {kelcore::GenericFactoryConstructor, kelcore::AtomServiceConstructor,
                                          kelcore::SupportsIDConstructor, kelcore::LocalFileConstructor,
                                          kelcore::DirectoryServiceConstructor};
  for (qvConstructorProc construct : checkFirst) {
    // Two errors at once, an outer object and no result pointer. KEL_E_POINTER and not
    // KEL_E_NOAGGREGATION shows which check comes first.
    EXPECT_EQ(construct(&outer, qvIBase::kIID, nullptr), KEL_E_POINTER);
    EXPECT_EQ(construct(nullptr, qvIBase::kIID, nullptr), KEL_E_POINTER);
  }
}

TEST(BuiltinConstructors, AnswerTheAskedInterfaceOfANewObject) {
  const qvConstructorProc constructors[] = {kelcore::GenericFactoryConstructor, kelcore::AtomServiceConstructor,
                                            kelcore::SupportsIDConstructor};
  for (qvConstructorProc construct : constructors) {
    qvIBase* first = nullptr;
    qvIBase* second = nullptr;
    ASSERT_EQ(construct(nullptr, qvIBase::kIID, reinterpret_cast<void**>(&first)), KEL_OK);
    // The first object is still alive here, so a different address means that a second object was
    // made and not a shared one handed out.
    ASSERT_EQ(construct(nullptr, qvIBase::kIID, reinterpret_cast<void**>(&second)), KEL_OK);
    EXPECT_NE(first, second);
    // The caller holds the only reference.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
    void* none = &none;
    // A valid request for an interface that these objects lack. It must fail like the refusals
    // above, with a null result.
    EXPECT_EQ(construct(nullptr, qvIObserver::kIID, &none), KEL_E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
  }
}

}  // namespace
