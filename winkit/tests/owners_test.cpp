// The owners of a COM reference and of a BSTR: every path that takes,
// hands on or drops a reference keeps the count balanced; a BSTR owner
// frees once, moves its string and wipes a secret before freeing it.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <string>

#include "winkit/bstr.h"
#include "winkit/com_ptr.h"

namespace {

// Counts its references; lives on the test's stack. Answers IUnknown and
// IDispatch (without implementing the dispatch slots' behaviour).
class Counted final : public IDispatch {
 public:
  ULONG count = 0;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
  STDMETHODIMP_(ULONG) Release() override { return --count; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

}  // namespace

TEST(ComPtr, EveryWayOfTakingAndDroppingAReferenceKeepsTheCountBalanced) {
  Counted a, b;
  {
    winkit::ComPtr<IDispatch> held(&a);  // a new reference
    EXPECT_EQ(a.count, 1u);
    winkit::ComPtr<IDispatch> copy(held);
    EXPECT_EQ(a.count, 2u);
    winkit::ComPtr<IDispatch> moved(std::move(copy));
    EXPECT_EQ(a.count, 2u);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved.Get(), &a);

    winkit::ComPtr<IDispatch> other(&b);
    other = held;  // drops b, takes a
    EXPECT_EQ(b.count, 0u);
    EXPECT_EQ(a.count, 3u);
    other = other;  // itself: nothing changes
    EXPECT_EQ(a.count, 3u);
    other = winkit::ComPtr<IDispatch>();
    EXPECT_EQ(a.count, 2u);
    moved.Reset();
    EXPECT_EQ(a.count, 1u);
    EXPECT_FALSE(moved);
    moved.Reset();  // empty: nothing to release
    EXPECT_EQ(a.count, 1u);
  }
  EXPECT_EQ(a.count, 0u);

  a.AddRef();  // a reference the caller owns, taken over as it is
  {
    winkit::ComPtr<IDispatch> adopted = winkit::ComPtr<IDispatch>::Adopt(&a);
    EXPECT_EQ(a.count, 1u);
    IDispatch* handed = adopted.Detach();  // handed on, not released
    EXPECT_EQ(handed, &a);
    EXPECT_FALSE(adopted);
    EXPECT_EQ(a.count, 1u);
    handed->Release();
  }
  EXPECT_EQ(a.count, 0u);
}

TEST(ComPtr, ReceiveDropsWhatWasHeldAndKeepsWhatTheCalleeWrites) {
  Counted a, b;
  winkit::ComPtr<IDispatch> held(&a);
  IDispatch** slot = held.Receive();
  EXPECT_EQ(a.count, 0u);
  ASSERT_EQ(*slot, nullptr);
  ASSERT_EQ(b.QueryInterface(IID_IDispatch, held.ReceiveVoid()), S_OK);
  EXPECT_EQ(held.Get(), &b);
  EXPECT_EQ(b.count, 1u);
  held.Reset();
  EXPECT_EQ(b.count, 0u);
}

TEST(ComPtr, AsGivesAnotherInterfaceOrAnEmptyPointer) {
  Counted a;
  winkit::ComPtr<IDispatch> held(&a);
  winkit::ComPtr<IUnknown> unknown;
  EXPECT_EQ(held.As(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(&a));
  EXPECT_EQ(a.count, 2u);

  winkit::ComPtr<IStream> stream;
  EXPECT_EQ(held.As(IID_IStream, &stream), E_NOINTERFACE);
  EXPECT_FALSE(stream);
  EXPECT_EQ(a.count, 2u);

  winkit::ComPtr<IDispatch> empty;
  EXPECT_EQ(empty.As(IID_IUnknown, &unknown), E_POINTER);
  EXPECT_EQ(a.count, 2u);  // the target is left alone
  unknown.Reset();
  held.Reset();
  EXPECT_EQ(a.count, 0u);
}

TEST(Bstr, HoldsACopyWithItsLengthAndHandsItOnOnce) {
  const std::wstring withNull(L"ab\0cd", 5);
  winkit::Bstr text(withNull);
  ASSERT_NE(text.Get(), nullptr);
  EXPECT_EQ(text.Length(), 5u);
  EXPECT_EQ(text.Text(), withNull);

  winkit::Bstr empty;
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_EQ(empty.Text(), L"");
  ASSERT_EQ(empty.Assign(L""), S_OK);  // an empty string is not a null one
  EXPECT_NE(empty.Get(), nullptr);

  BSTR raw = text.Get();
  winkit::Bstr moved(std::move(text));
  EXPECT_EQ(moved.Get(), raw);
  EXPECT_EQ(text.Get(), nullptr);
  winkit::Bstr assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.Get(), raw);
  EXPECT_EQ(moved.Get(), nullptr);

  BSTR detached = assigned.Detach();
  EXPECT_EQ(detached, raw);
  EXPECT_EQ(assigned.Get(), nullptr);
  assigned.Adopt(detached);  // taken back, freed with the owner
  EXPECT_EQ(assigned.Text(), withNull);
  assigned.Adopt(assigned.Get());  // its own string: kept, not freed
  winkit::Bstr sameSize(std::wstring(L"zz\0zz", 5));  // would reuse a freed block
  EXPECT_EQ(assigned.Text(), withNull);

  *assigned.Receive() = SysAllocString(L"received");
  EXPECT_EQ(assigned.Text(), L"received");
}

// The platform keeps small freed strings for reuse, so the characters of a
// freed BSTR can still be read: a plain one keeps its text, a secret one
// must have been overwritten. Without that cache there is nothing to see.
TEST(Bstr, ASecretIsWipedBeforeItIsFreedAPlainOneIsNot) {
  const wchar_t kText[] = L"secret-7";
  const size_t bytes = sizeof(kText) - sizeof(wchar_t);
  auto freedBytes = [&](winkit::Bstr::Kind kind, bool viaMove) {
    winkit::Bstr owner(kind);
    EXPECT_EQ(owner.Assign(kText), S_OK);
    const wchar_t* seen = owner.Get();
    if (viaMove) {
      winkit::Bstr plain;
      plain = std::move(owner);  // the string stays what it was
      plain.Free();
    } else {
      owner.Free();
    }
    return std::wstring(seen, bytes / sizeof(wchar_t));
  };
  if (freedBytes(winkit::Bstr::kPlain, false) != kText) GTEST_SKIP() << "freed strings are not kept here";
  EXPECT_EQ(freedBytes(winkit::Bstr::kSecret, false), std::wstring(bytes / sizeof(wchar_t), L'\0'));
  EXPECT_EQ(freedBytes(winkit::Bstr::kSecret, true), std::wstring(bytes / sizeof(wchar_t), L'\0'));

  winkit::Bstr secret(winkit::Bstr::kSecret);
  winkit::Bstr plain;
  secret = std::move(plain);  // an owner made for a secret stays one
  EXPECT_EQ(secret.Assign(kText), S_OK);
  const wchar_t* seen = secret.Get();
  secret.Free();
  EXPECT_EQ(std::wstring(seen, bytes / sizeof(wchar_t)), std::wstring(bytes / sizeof(wchar_t), L'\0'));
}
