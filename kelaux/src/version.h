// The version value component and its constructor.
#pragma once

#include "kelaux/version.h"
#include "kelhelpers/ref_count.h"

// A changeable value object: both interfaces act on the same word, so a change made through
// IVersionInit shows at once through IVersion.
class Version final : public IVersion, public IVersionInit {
  KEL_COMPONENT_REFCOUNT(Version)

 public:
  // The default serves VersionConstructor, which passes no value and so creates 0.0.0; Clone
  // passes its own word.
  explicit Version(uint32 value = 0) : m_value(value) {}
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  // Both IVersion and IVersionInit.
  KEL_METHOD SetValue(uint32 value) override;
  KEL_METHOD Parse(const qvStringContainer* text, char separator) override;

  KEL_METHOD GetValue(uint32* out) override;
  KEL_METHOD GetMajor(int32* out) override;
  KEL_METHOD SetMajor(int32 major) override;
  KEL_METHOD GetMinor(int32* out) override;
  KEL_METHOD SetMinor(int32 minor) override;
  KEL_METHOD GetBuild(int32* out) override;
  KEL_METHOD SetBuild(int32 build) override;
  KEL_METHOD Clone(IVersion** out) override;
  KEL_METHOD Compare(IVersion* other, int32* out) override;
  KEL_METHOD Format(char separator, qvStringContainer* out) override;
  KEL_METHOD SetParts(int32 major, int32 minor, int32 build) override;

 private:
  ~Version() = default;
  // Major in bits 24 to 31, minor in 16 to 23, build in 0 to 15. Unsigned, so that shifting down a
  // major part of 128 or more brings in no sign bits.
  uint32 m_value;
};

// The packed word of three parts.
uint32 VersionWord(uint32 major, uint32 minor, uint32 build);

qvresult __cdecl VersionConstructor(qvIBase* outer, const qvID& iid, void** out);
