// The compiled type library against its contract: library attributes, the
// order and IDs of the 64 type descriptions, every interface's members with
// their DISPIDs and vtable slots, the enums and the classes.
#include <gtest/gtest.h>

#include <map>

#include "typelib_contract.h"
#include "typelib_support.h"

namespace {

// {00020430-0000-0000-C000-000000000046}: the standard OLE Automation library.
const GUID kStdOleLibId = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Fixture that loads the library for each test and finds descriptions by position or by name. The
// expected values come from the contract tables kEnums, kInterfaces and kCoclasses.
class TypeLibTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, LoadUiTypeLib(m_lib.Receive())); }

  // Records a failed lookup and returns an empty pointer, so a caller must check the result before
  // using it.
  winkit::ComPtr<ITypeInfo> Info(UINT index) {
    winkit::ComPtr<ITypeInfo> info;
    EXPECT_EQ(S_OK, m_lib->GetTypeInfo(index, info.Receive()));
    return info;
  }

  // Scans the descriptions in library order and returns the first whose name matches exactly. If
  // there is none, it fails the test without stopping it and returns an empty pointer.
  winkit::ComPtr<ITypeInfo> ByName(const char* name) {
    for (UINT i = 0, n = m_lib->GetTypeInfoCount(); i < n; ++i) {
      winkit::ComPtr<ITypeInfo> info = Info(i);
      if (info && TypeName(info.Get()) == name) return info;
    }
    ADD_FAILURE() << "no type description named " << name;
    return {};
  }

  winkit::ComPtr<ITypeLib> m_lib;
};

// One function entry of an interface. A read-write property yields two of these with the same name
// and DISPID but different kinds.
struct Accessor {
  std::string name;
  INVOKEKIND kind;
  DISPID dispid;
};

// A property's get accessor comes before its put accessor.
std::vector<Accessor> Accessors(const InterfaceCase& c) {
  std::vector<Accessor> out;
  for (const MemberCase& m : c.members) {
    switch (m.access) {
      case kGet: out.push_back({m.name, INVOKE_PROPERTYGET, m.dispid}); break;
      case kPut: out.push_back({m.name, INVOKE_PROPERTYPUT, m.dispid}); break;
      // One table row becomes two vtable slots here, which is why slot counts come from this list
      // and not from the number of members.
      case kGetPut:
        out.push_back({m.name, INVOKE_PROPERTYGET, m.dispid});
        out.push_back({m.name, INVOKE_PROPERTYPUT, m.dispid});
        break;
      case kMethod: out.push_back({m.name, INVOKE_FUNC, m.dispid}); break;
    }
  }
  return out;
}

// Slots before an interface's own members: IUnknown and IDispatch, then
// every base's members.
size_t InheritedSlots(const char* base) {
  // IUnknown has three methods and IDispatch four, which makes seven slots.
  size_t slots = 7;
  // Climbs the base chain and adds the accessors of each level. For a base that derives from
  // IDispatch and has one kGetPut member, the result is 7 + 2 = 9.
  while (base && std::string(base) != "IDispatch") {
    const InterfaceCase* found = nullptr;
    for (const InterfaceCase& c : kInterfaces)
      if (std::string(c.name) == base) found = &c;
    // A base that the table does not list gives 0. The vtable size check then fails, since a real
    // dual interface has at least seven slots.
    if (!found) return 0;
    slots += Accessors(*found).size();
    base = found->base;
  }
  return slots;
}

TEST_F(TypeLibTest, LibraryAttributes) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(S_OK, m_lib->GetLibAttr(&attr));
  // The checks up to the release use EXPECT, so a mismatch cannot return early and leave the
  // attributes unreleased.
  EXPECT_EQ("{9235E1F3-885C-4B2A-A90F-5A76A83128FD}", GuidText(attr->guid));
  EXPECT_EQ(1, attr->wMajorVerNum);
  EXPECT_EQ(0, attr->wMinorVerNum);
  EXPECT_EQ(1033u, attr->lcid);
#ifdef _WIN64
  // The library is built for the platform of its DLL, so the expected system kind follows the
  // bitness of the test program.
  EXPECT_EQ(SYS_WIN64, attr->syskind);
#else
  EXPECT_EQ(SYS_WIN32, attr->syskind);
#endif
  m_lib->ReleaseTLibAttr(attr);

  winkit::Bstr name, doc, helpFile;
  // Index -1 asks for the documentation of the library itself, not of one of its type
  // descriptions.
  ASSERT_EQ(S_OK, m_lib->GetDocumentation(-1, name.Receive(), doc.Receive(), nullptr, helpFile.Receive()));
  EXPECT_EQ("ui", Narrow(name.Get()));
  EXPECT_EQ("Tovemo UI 1.0 Type Library", Narrow(doc.Get()));
  EXPECT_TRUE(helpFile.Get() == nullptr);
}

// Joins the three contract tables into one list in which position i must match type index i.
// Moving a row in a table, or a type in the library, therefore fails the test.
TEST_F(TypeLibTest, TypeDescriptionsInContractOrder) {
  struct Entry {
    std::string name, guid;
    TYPEKIND kind;
  };
  std::vector<Entry> expected;
  for (const EnumCase& c : kEnums) expected.push_back({c.name, c.guid, TKIND_ENUM});
  // Dual interfaces are listed by their dispatch view too, so the same kind is expected with and
  // without a base.
  for (const InterfaceCase& c : kInterfaces) expected.push_back({c.name, c.iid, TKIND_DISPATCH});
  for (const CoclassCase& c : kCoclasses) expected.push_back({c.name, c.clsid, TKIND_COCLASS});
  // Checks the tables before the library. Together the two counts also catch an extra description
  // at the end, which the loop below would not visit.
  ASSERT_EQ(64u, expected.size());
  ASSERT_EQ(64u, m_lib->GetTypeInfoCount());

  for (UINT i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("index " + std::to_string(i) + " " + expected[i].name);
    winkit::ComPtr<ITypeInfo> info = Info(i);
    ASSERT_TRUE(info);
    EXPECT_EQ(expected[i].name, TypeName(info.Get()));
    TypeAttr attr(info.Get());
    // The attributes are read through a pointer that is null after a failure, so the test must
    // stop here in that case.
    ASSERT_EQ(S_OK, attr.Result());
    EXPECT_EQ(expected[i].kind, attr->typekind);
    EXPECT_EQ(expected[i].guid, GuidText(attr->guid));

    TYPEKIND kind;
    // The library can report the kind without opening the description, and both answers must
    // agree.
    ASSERT_EQ(S_OK, m_lib->GetTypeInfoType(i, &kind));
    EXPECT_EQ(expected[i].kind, kind);
  }
}

TEST_F(TypeLibTest, InterfaceIdsResolveToTheirDescriptions) {
  for (const InterfaceCase& c : kInterfaces) {
    SCOPED_TRACE(c.name);
    IID iid;
    // GUID text is plain ASCII, so widening it one character at a time is enough for
    // IIDFromString.
    std::wstring text(c.iid, c.iid + strlen(c.iid));
    ASSERT_EQ(S_OK, IIDFromString(text.c_str(), &iid));
    winkit::ComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, m_lib->GetTypeInfoOfGuid(iid, info.Receive()));
    EXPECT_EQ(c.name, TypeName(info.Get()));

    winkit::Bstr doc;
    ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, nullptr, doc.Receive(), nullptr, nullptr));
    EXPECT_EQ(std::string(c.name) + " Interface", Narrow(doc.Get()));
  }
}

// Every dual interface: flags, base, and its own members in vtable order,
// get before put, each accessor with its DISPID and slot.
TEST_F(TypeLibTest, DualInterfacesHaveTheirMembersInVtableOrder) {
  for (const InterfaceCase& c : kInterfaces) {
    // A null base marks an event dispinterface, which has no vtable members and is covered by
    // EventDispinterfacesListTheirMethods.
    if (!c.base) continue;
    SCOPED_TRACE(c.name);
    winkit::ComPtr<ITypeInfo> dispatchView = ByName(c.name);
    ASSERT_TRUE(dispatchView);
    {
      // The inner scope releases these attributes early and frees the name attr for the vtable
      // view below.
      TypeAttr attr(dispatchView.Get());
      EXPECT_EQ(TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE, attr->wTypeFlags);
    }

    winkit::ComPtr<ITypeInfo> vtable;
    ASSERT_EQ(S_OK, VtableView(dispatchView.Get(), vtable.Receive()));
    TypeAttr attr(vtable.Get());
    ASSERT_EQ(TKIND_INTERFACE, attr->typekind);
    // TYPEFLAG_FOLEAUTOMATION is expected on the vtable view but not on the dispatch view checked
    // above.
    EXPECT_EQ(TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE,
              attr->wTypeFlags);

    ASSERT_EQ(1, attr->cImplTypes);
    HREFTYPE baseRef;
    ASSERT_EQ(S_OK, vtable->GetRefTypeOfImplType(0, &baseRef));
    winkit::ComPtr<ITypeInfo> base;
    ASSERT_EQ(S_OK, vtable->GetRefTypeInfo(baseRef, base.Receive()));
    EXPECT_EQ(c.base, TypeName(base.Get()));

    std::vector<Accessor> expected = Accessors(c);
    size_t first = InheritedSlots(c.base);
    // The vtable view counts the interface's own accessors, not inherited ones. The loop below
    // uses the same index on both sides, so a mismatch has to stop the test.
    ASSERT_EQ(expected.size(), attr->cFuncs);
    // The size includes inherited slots. An interface directly on IDispatch with two get accessors
    // needs (7 + 2) * 8 = 72 bytes in a 64-bit build and 36 in a 32-bit one.
    EXPECT_EQ((first + expected.size()) * sizeof(void*), attr->cbSizeVft);
    for (UINT i = 0; i < expected.size(); ++i) {
      FuncDesc f(vtable.Get(), i);
      ASSERT_EQ(S_OK, f.Result());
      SCOPED_TRACE(expected[i].name + " accessor " + std::to_string(i));
      EXPECT_EQ(expected[i].name, MemberName(vtable.Get(), f->memid));
      EXPECT_EQ(expected[i].kind, f->invkind);
      EXPECT_EQ(expected[i].dispid, f->memid);
      // Offsets are in bytes, not slots. Directly above IDispatch the first own accessor sits at 7
      // * 8 = 56 and the second at 64 in a 64-bit build.
      EXPECT_EQ(static_cast<SHORT>((first + i) * sizeof(void*)), f->oVft);
      EXPECT_EQ(FUNC_PUREVIRTUAL, f->funckind);
      EXPECT_EQ(CC_STDCALL, f->callconv);
      // In this view an accessor returns HRESULT, and its value travels through an [out, retval]
      // parameter. The dispatch view shows that value as the result instead.
      EXPECT_EQ(VT_HRESULT, f->elemdescFunc.tdesc.vt);
      // Both accessors of Handle must be restricted and hidden, and any other accessor must carry
      // no flags.
      WORD hiddenFlags = expected[i].name == "Handle" ? FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN : 0;
      EXPECT_EQ(hiddenFlags, f->wFuncFlags);
    }
  }
}

// Late binding: scripts find every member of a dual interface by name,
// inherited ones included, at the listed DISPID.
TEST_F(TypeLibTest, NamesResolveToTheirDispids) {
  for (const InterfaceCase& c : kInterfaces) {
    SCOPED_TRACE(c.name);
    winkit::ComPtr<ITypeInfo> info = ByName(c.name);
    ASSERT_TRUE(info);
    // The levels supply the expected members, while the lookup goes to the most derived
    // description throughout. That is what proves inherited names resolve there.
    for (const InterfaceCase* level = &c; level;) {
      for (const MemberCase& m : level->members) {
        winkit::Bstr name(Wide(m.name));
        LPOLESTR names[] = {name.Get()};
        // Reset for every name, so a failed lookup cannot pass with the DISPID of the previous
        // one.
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(S_OK, info->GetIDsOfNames(names, 1, &id)) << m.name;
        EXPECT_EQ(m.dispid, id) << m.name;
      }
      // Stays null when the base is null or not in the table, which ends the climb. The null test
      // must come first because a std::string cannot be compared with a null pointer.
      const InterfaceCase* next = nullptr;
      for (const InterfaceCase& b : kInterfaces)
        if (level->base && std::string(b.name) == level->base) next = &b;
      level = next;
    }
  }
}

TEST_F(TypeLibTest, EventDispinterfacesListTheirMethods) {
  for (const InterfaceCase& c : kInterfaces) {
    if (c.base) continue;
    SCOPED_TRACE(c.name);
    winkit::ComPtr<ITypeInfo> info = ByName(c.name);
    ASSERT_TRUE(info);
    TypeAttr attr(info.Get());
    EXPECT_EQ(TYPEFLAG_FDISPATCHABLE, attr->wTypeFlags);
    // Events are plain methods, so the table rows are compared one to one without expanding them
    // through Accessors.
    ASSERT_EQ(c.members.size(), attr->cFuncs);
    for (UINT i = 0; i < c.members.size(); ++i) {
      FuncDesc f(info.Get(), i);
      ASSERT_EQ(S_OK, f.Result());
      EXPECT_EQ(c.members[i].name, MemberName(info.Get(), f->memid));
      EXPECT_EQ(c.members[i].dispid, f->memid);
      // These methods exist only for Invoke: they have no vtable slot and, unlike the dual
      // members, are described as returning void.
      EXPECT_EQ(FUNC_DISPATCH, f->funckind);
      EXPECT_EQ(INVOKE_FUNC, f->invkind);
      EXPECT_EQ(VT_VOID, f->elemdescFunc.tdesc.vt);
    }
  }
}

// IDispatch is the one of the standard OLE Automation library, not a copy.
TEST_F(TypeLibTest, IDispatchComesFromTheStandardLibrary) {
  winkit::ComPtr<ITypeInfo> vtable;
  // The temporary ComPtr from ByName lives until the end of the full expression, so the raw
  // pointer is valid for the whole call.
  ASSERT_EQ(S_OK, VtableView(ByName("ISizeDispatch").Get(), vtable.Receive()));
  HREFTYPE ref;
  ASSERT_EQ(S_OK, vtable->GetRefTypeOfImplType(0, &ref));
  winkit::ComPtr<ITypeInfo> base;
  ASSERT_EQ(S_OK, vtable->GetRefTypeInfo(ref, base.Receive()));
  winkit::ComPtr<ITypeLib> home;
  UINT index = 0;
  // Asks the base where it is defined. A copy of IDispatch inside ui's library would have the same
  // name but a different home, so the name check alone would not tell them apart.
  ASSERT_EQ(S_OK, base->GetContainingTypeLib(home.Receive(), &index));
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(S_OK, home->GetLibAttr(&attr));
  EXPECT_EQ(GuidText(kStdOleLibId), GuidText(attr->guid));
  home->ReleaseTLibAttr(attr);
  EXPECT_EQ("IDispatch", TypeName(base.Get()));
}

TEST_F(TypeLibTest, EnumsHoldTheirValues) {
  for (const EnumCase& c : kEnums) {
    SCOPED_TRACE(c.name);
    winkit::ComPtr<ITypeInfo> info = ByName(c.name);
    ASSERT_TRUE(info);
    TypeAttr attr(info.Get());
    ASSERT_EQ(c.values.size(), attr->cVars);
    // The enum values are 32-bit integers, so an instance takes four bytes.
    EXPECT_EQ(4u, attr->cbSizeInstance);
    for (UINT i = 0; i < c.values.size(); ++i) {
      VARDESC* var = nullptr;
      ASSERT_EQ(S_OK, info->GetVarDesc(i, &var));
      EXPECT_EQ(c.values[i].name, MemberName(info.Get(), var->memid));
      EXPECT_EQ(VAR_CONST, var->varkind);
      // The tag must be known before V_I4 reads the union, so a different type stops the test.
      ASSERT_EQ(VT_I4, V_VT(var->lpvarValue));
      EXPECT_EQ(c.values[i].value, V_I4(var->lpvarValue)) << c.values[i].name;
      info->ReleaseVarDesc(var);
    }
  }
}

// Two enums are sets of flags or kinds that start at 1.
TEST_F(TypeLibTest, SomeEnumsHaveNoZeroMember) {
  // Results are collected by name first, so the expectations after the loop can differ from one
  // enum to another.
  std::map<std::string, bool> hasZero;
  for (const char* name : {"AlbumPictureTypeEnum", "RepositoryExpandStatusEnum", "AlbumSortMethodEnum"}) {
    winkit::ComPtr<ITypeInfo> info = ByName(name);
    ASSERT_TRUE(info);
    TypeAttr attr(info.Get());
    hasZero[name] = false;
    for (UINT i = 0; i < attr->cVars; ++i) {
      VARDESC* var = nullptr;
      ASSERT_EQ(S_OK, info->GetVarDesc(i, &var));
      if (V_I4(var->lpvarValue) == 0) hasZero[name] = true;
      info->ReleaseVarDesc(var);
    }
  }
  EXPECT_FALSE(hasZero["AlbumPictureTypeEnum"]);
  EXPECT_FALSE(hasZero["RepositoryExpandStatusEnum"]);
  // The counterexample: it shows that the scan does find a zero member when there is one.
  EXPECT_TRUE(hasZero["AlbumSortMethodEnum"]);
}

TEST_F(TypeLibTest, ClassesNameTheirDefaultAndSourceInterfaces) {
  for (const CoclassCase& c : kCoclasses) {
    SCOPED_TRACE(c.name);
    winkit::ComPtr<ITypeInfo> info = ByName(c.name);
    ASSERT_TRUE(info);
    TypeAttr attr(info.Get());
    // An exact comparison, so a class that gains any further type flag fails here.
    EXPECT_EQ(TYPEFLAG_FCANCREATE, attr->wTypeFlags);
    // A class with a source interface lists two entries, its default interface and then its
    // events. A class with a null source lists one.
    ASSERT_EQ(c.source ? 2 : 1, attr->cImplTypes);

    winkit::Bstr doc;
    ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, nullptr, doc.Receive(), nullptr, nullptr));
    EXPECT_EQ(std::string(c.name) + " Class", Narrow(doc.Get()));

    for (UINT i = 0; i < static_cast<UINT>(attr->cImplTypes); ++i) {
      HREFTYPE ref;
      ASSERT_EQ(S_OK, info->GetRefTypeOfImplType(i, &ref));
      winkit::ComPtr<ITypeInfo> impl;
      ASSERT_EQ(S_OK, info->GetRefTypeInfo(ref, impl.Receive()));
      INT flags = 0;
      ASSERT_EQ(S_OK, info->GetImplTypeFlags(i, &flags));
      // Position decides the role: entry 0 is the interface the class implements, entry 1 the one
      // it fires events on.
      if (i == 0) {
        EXPECT_EQ(c.defaultInterface, TypeName(impl.Get()));
        EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT, flags);
      } else {
        EXPECT_EQ(c.source, TypeName(impl.Get()));
        // An event interface is the default among the sources, so it carries both flags, while the
        // implemented one has the default flag alone.
        EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, flags);
      }
    }
  }
}

}  // namespace
