// The factory made for one qvComponentInfo record; also its class info.
#pragma once

#include "kel/components.h"
#include "runtime/object_support.h"

namespace kelcore {

class GenericFactory final : public qvIGenericFactory, public qvIClassInfo {
  KEL_DECL_ATOMIC_REFCOUNT(GenericFactory)

 public:
  GenericFactory() = default;

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;

  // qvIFactory
  KEL_METHOD CreateInstance(qvIBase* outer, const qvID& iid, void** out) override;
  KEL_METHOD LockFactory(bool lock) override;
  // qvIGenericFactory
  KEL_METHOD SetComponentInfo(qvComponentInfo* info) override;
  KEL_METHOD GetComponentInfo(qvComponentInfo** out) override;
  // qvIClassInfo
  KEL_METHOD GetInterfaces(uint32* count, qvID*** array) override;
  KEL_METHOD GetLanguageHelper(uint32 language, qvIBase** out) override;
  KEL_METHOD GetContractID(char** out) override;
  KEL_METHOD GetClassDescription(char** out) override;
  KEL_METHOD GetClassID(qvID** out) override;
  KEL_METHOD GetLanguage(uint32* out) override;
  KEL_METHOD GetFlags(uint32* out) override;
  KEL_METHOD CopyClassId(qvID* out) override;

 private:
  ~GenericFactory();

  qvComponentInfo* m_info = nullptr;
};

// Constructor of the "Generic Factory" component: an empty generic factory.
qvresult GenericFactoryConstructor(qvIBase* outer, const qvID& iid, void** out);

}  // namespace kelcore
