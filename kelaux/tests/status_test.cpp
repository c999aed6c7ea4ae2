// Status objects: initial values, severities, messages and the child list
// of a multi-status.
#include <vector>

#include "kelaux/status.h"
#include "kelhelpers/strings.h"
#include "module_support.h"

namespace {

// Checks status objects that carry a severity, a code and a message, and a multi-status that also
// keeps an ordered list of counted children. The helpers create objects through the module by
// class ID and read values back through the interfaces. Adding children can raise a multi-status's
// severity, while replacing the list computes it anew, so many tests check the list and the
// severity together. Reference counts returned by Release, or kept by a stub, show who still holds
// a child.
class StatusTest : public AuxModuleTest {
 protected:
  static kelcore::InterfacePtr<IStatus> NewStatus(qvID cid) { return Create<IStatus>(cid); }
  static kelcore::InterfacePtr<IMultiStatus> NewMulti() {
    const qvID cid = KEL_MULTI_STATUS_CID;
    return Create<IMultiStatus>(cid);
  }
  static kelcore::InterfacePtr<IStatus> WithSeverity(int32 severity) {
    kelcore::InterfacePtr<IStatus> status = NewStatus(KEL_STATUS_CID);
    status->SetSeverity(severity);
    return status;
  }
  static int32 Severity(IStatus* status) {
    int32 value = -99;
    EXPECT_EQ(status->GetSeverity(&value), KEL_OK);
    return value;
  }
  // The returned pointers are borrowed: the references that GetChildren added are released here,
  // so each child must be kept alive elsewhere, normally by the list itself.
  static std::vector<IStatus*> Children(IMultiStatus* multi) {
    uint32 count = 99;
    // Non-null at first, so that an empty list has to write null.
    IStatus** array = reinterpret_cast<IStatus**>(1);
    EXPECT_EQ(multi->GetChildren(&count, &array), KEL_OK);
    std::vector<IStatus*> children(array, array + count);
    for (IStatus* child : children) child->Release();
    if (count == 0) {
      EXPECT_EQ(array, nullptr);
    }
    // The array belongs to the caller and is freed separately from the references in it.
    KEL_Free(array);
    return children;
  }
};

struct Initial {
  const char* name;
  qvID cid;
  int32 severity;
  uint32 code;
  int32 success;
};

TEST_F(StatusTest, InitialValuesOfEachKind) {
  const Initial kinds[] = {
      {"Status", KEL_STATUS_CID, 0, 0, 1},
      {"OKStatus", KEL_OK_STATUS_CID, 0, 0, 1},
      {"CancelStatus", KEL_CANCEL_STATUS_CID, 4, 0x80460065u, 0},
      {"ErrorStatus", KEL_ERROR_STATUS_CID, 3, 0x80004005u, 0},
      {"MultiStatus", KEL_MULTI_STATUS_CID, 0, 0, 1},
  };
  // Every kind, the multi-status included, is reached through the same status interface.
  for (const Initial& kind : kinds) {
    SCOPED_TRACE(kind.name);
    kelcore::InterfacePtr<IStatus> status = NewStatus(kind.cid);
    ASSERT_TRUE(status);
    EXPECT_EQ(Severity(status.Get()), kind.severity);
    qvresult code = 1;
    EXPECT_EQ(status->GetCode(&code), KEL_OK);
    EXPECT_EQ(static_cast<uint32>(code), kind.code);
    int32 success = -1;
    EXPECT_EQ(status->IsSuccess(&success), KEL_OK);
    EXPECT_EQ(success, kind.success);
    // Filled beforehand, so an empty result proves that the getter replaces old text.
    KEL::LocalString message("stale");
    EXPECT_EQ(status->GetMessage(message.Ptr()), KEL_OK);
    EXPECT_EQ(message.Length(), 0u);
  }
}

TEST_F(StatusTest, HasSeverityMasksTheSeverity) {
  kelcore::InterfacePtr<IStatus> error = NewStatus(KEL_ERROR_STATUS_CID);
  int32 has = -1;
  // The argument is a bit mask, not a level to compare: 3 & 1 is nonzero and gives 1, while 3 & 4
  // is 0.
  EXPECT_EQ(error->HasSeverity(1, &has), KEL_OK);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(error->HasSeverity(4, &has), KEL_OK);
  EXPECT_EQ(has, 0);
  kelcore::InterfacePtr<IStatus> cancel = NewStatus(KEL_CANCEL_STATUS_CID);
  // The result is 1 and not the masked value 4; a cancel status shares no bit with mask 3.
  EXPECT_EQ(cancel->HasSeverity(4, &has), KEL_OK);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(cancel->HasSeverity(3, &has), KEL_OK);
  EXPECT_EQ(has, 0);
}

TEST_F(StatusTest, NullOutPointersAreRefused) {
  kelcore::InterfacePtr<IStatus> status = NewStatus(KEL_STATUS_CID);
  EXPECT_EQ(status->GetSeverity(nullptr), KEL_E_POINTER);
  EXPECT_EQ(status->GetCode(nullptr), KEL_E_POINTER);
  EXPECT_EQ(status->GetMessage(nullptr), KEL_E_POINTER);
  EXPECT_EQ(status->IsSuccess(nullptr), KEL_E_POINTER);
  EXPECT_EQ(status->HasSeverity(1, nullptr), KEL_E_POINTER);
  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  uint32 count = 0;
  IStatus** array = nullptr;
  EXPECT_EQ(multi->GetChildren(nullptr, &array), KEL_E_POINTER);
  EXPECT_EQ(multi->GetChildren(&count, nullptr), KEL_E_POINTER);
}

TEST_F(StatusTest, MessageIsCopiedInAndOut) {
  kelcore::InterfacePtr<IStatus> status = NewStatus(KEL_STATUS_CID);
  {
    KEL::LocalString message("disk full");
    EXPECT_EQ(status->SetMessage(message.Ptr()), KEL_OK);
    // Changing the caller's string after the call, and then destroying it at the end of the block,
    // must not reach the stored message.
    KEL_StringSetData(message.Ptr(), "changed", KEL_STRING_MEASURE);
  }
  KEL::LocalString out;
  EXPECT_EQ(status->GetMessage(out.Ptr()), KEL_OK);
  EXPECT_EQ(Text(out.Get()), "disk full");
  // The getter's result is a separate copy too, so editing it leaves the next read unchanged.
  KEL_StringSetData(out.Ptr(), "x", KEL_STRING_MEASURE);
  KEL::LocalString again;
  status->GetMessage(again.Ptr());
  EXPECT_EQ(Text(again.Get()), "disk full");
}

TEST_F(StatusTest, ErrorStatusInitAnswersForBothIds) {
  kelcore::InterfacePtr<IStatus> error = NewStatus(KEL_ERROR_STATUS_CID);
  const qvID statusCid = KEL_STATUS_CID;
  // The same setup interface is answered under its own ID and under the plain status class ID.
  for (const qvID& iid : {IErrorStatusInit::kIID, statusCid}) {
    kelcore::InterfacePtr<IErrorStatusInit> init;
    ASSERT_EQ(error->QueryInterface(iid, init.ReceiveVoid()), KEL_OK);
    EXPECT_EQ(init->SetCode(KEL_E_FILE_NOT_FOUND), KEL_OK);
    qvresult code = 0;
    error->GetCode(&code);
    EXPECT_EQ(code, KEL_E_FILE_NOT_FOUND);
    // Puts another code back so that the second pass cannot succeed on the value set by the first.
    error->SetCode(KEL_E_FAIL);
  }
  // A plain status has no such interface.
  kelcore::InterfacePtr<IStatus> plain = NewStatus(KEL_STATUS_CID);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(plain->QueryInterface(IErrorStatusInit::kIID, &out), KEL_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plain->QueryInterface(IMultiStatus::kIID, &out), KEL_E_NOINTERFACE);
}

TEST_F(StatusTest, MultiStatusKeepsTheHighestSeverityUntilSetSeverity) {
  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  kelcore::InterfacePtr<IStatus> cancel = WithSeverity(4), error = WithSeverity(3), ok = WithSeverity(0);
  EXPECT_EQ(multi->AddChild(cancel.Get()), KEL_OK);
  EXPECT_EQ(multi->AddChild(error.Get()), KEL_OK);
  // The maximum of 4 and 3; the later, lower child does not replace it.
  EXPECT_EQ(Severity(multi.Get()), 4);
  // An explicit value overrides the maximum, and later additions compare with it alone. The
  // severity 4 child is still listed but no longer counts: adding 0 gives 0, then adding 3 gives
  // 3.
  EXPECT_EQ(multi->SetSeverity(0), KEL_OK);
  EXPECT_EQ(Severity(multi.Get()), 0);
  EXPECT_EQ(multi->AddChild(ok.Get()), KEL_OK);
  EXPECT_EQ(Severity(multi.Get()), 0);
  EXPECT_EQ(multi->AddChild(error.Get()), KEL_OK);
  EXPECT_EQ(Severity(multi.Get()), 3);
  // Signed comparison: a negative child does not raise it.
  EXPECT_EQ(multi->AddChild(WithSeverity(-1).Get()), KEL_OK);
  EXPECT_EQ(Severity(multi.Get()), 3);
}

TEST_F(StatusTest, ChildrenInOrderWithReferences) {
  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  EXPECT_TRUE(Children(multi.Get()).empty());
  // A null child is ignored with success, and the severity stays as it was.
  EXPECT_EQ(multi->AddChild(nullptr), KEL_OK);
  EXPECT_TRUE(Children(multi.Get()).empty());
  EXPECT_EQ(Severity(multi.Get()), 0);

  kelcore::InterfacePtr<IStatus> a = WithSeverity(0), b = WithSeverity(1);
  multi->AddChild(a.Get());
  multi->AddChild(b.Get());
  // Duplicates are kept, each entry with its own reference.
  multi->AddChild(a.Get());
  EXPECT_EQ(Children(multi.Get()), (std::vector<IStatus*>{a.Get(), b.Get(), a.Get()}));
  // The list holds its own references: a is alive through it alone.
  IStatus* raw = a.Detach();
  // Detach gave up the pointer without releasing, so this drops the test's reference; the 2 left
  // belong to the two entries for this child.
  EXPECT_EQ(raw->Release(), 2u);
}

TEST_F(StatusTest, AddFlattenedTakesOneLevel) {
  kelcore::InterfacePtr<IMultiStatus> inner = NewMulti();
  kelcore::InterfacePtr<IMultiStatus> nested = NewMulti();
  kelcore::InterfacePtr<IStatus> x = WithSeverity(3), y = WithSeverity(0);
  inner->AddChild(x.Get());
  inner->AddChild(nested.Get());

  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  // Takes the direct children of inner. The nested multi-status is added as one child and is not
  // opened, and x raises the severity to 3.
  EXPECT_EQ(multi->AddFlattened(inner.Get()), KEL_OK);
  EXPECT_EQ(Children(multi.Get()), (std::vector<IStatus*>{x.Get(), nested.Get()}));
  EXPECT_EQ(Severity(multi.Get()), 3);
  // A status that is not a multi-status is added itself, whereas null adds nothing and still
  // succeeds.
  EXPECT_EQ(multi->AddFlattened(y.Get()), KEL_OK);
  EXPECT_EQ(multi->AddFlattened(nullptr), KEL_OK);
  EXPECT_EQ(Children(multi.Get()), (std::vector<IStatus*>{x.Get(), nested.Get(), y.Get()}));

  // AddChildrenOf adds nothing for a plain status.
  kelcore::InterfacePtr<IMultiStatus> other = NewMulti();
  EXPECT_EQ(other->AddChildrenOf(y.Get()), KEL_OK);
  EXPECT_TRUE(Children(other.Get()).empty());
  EXPECT_EQ(other->AddChildrenOf(inner.Get()), KEL_OK);
  EXPECT_EQ(Children(other.Get()).size(), 2u);
}

// A status whose severity cannot be read.
class UnreadableStatus final : public IStatus {
 public:
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<IStatus>(this)});
  }
  KEL_METHOD_(uint32) AddRef() override { return ++m_refs; }
  // Does not delete, because the tests keep this object on the stack.
  KEL_METHOD_(uint32) Release() override { return --m_refs; }
  KEL_METHOD GetSeverity(int32*) override { return KEL_E_NOT_AVAILABLE; }
  KEL_METHOD SetSeverity(int32) override { return KEL_OK; }
  KEL_METHOD GetCode(qvresult*) override { return KEL_OK; }
  KEL_METHOD SetCode(qvresult) override { return KEL_OK; }
  KEL_METHOD GetMessage(qvStringContainer*) override { return KEL_OK; }
  KEL_METHOD SetMessage(const qvStringContainer*) override { return KEL_OK; }
  KEL_METHOD IsSuccess(int32*) override { return KEL_OK; }
  KEL_METHOD HasSeverity(int32, int32*) override { return KEL_OK; }
  uint32 m_refs = 1;
};

TEST_F(StatusTest, SetChildrenReplacesTheList) {
  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  kelcore::InterfacePtr<IStatus> old = WithSeverity(0), a = WithSeverity(3), b = WithSeverity(1);
  multi->AddChild(old.Get());
  IStatus* list[] = {a.Get(), b.Get()};
  EXPECT_EQ(multi->SetChildren(2, list), KEL_OK);
  EXPECT_EQ(Children(multi.Get()), (std::vector<IStatus*>{a.Get(), b.Get()}));
  // Computed from the new children, max(3, 1) = 3.
  EXPECT_EQ(Severity(multi.Get()), 3);
  // The old child's reference went with the old list.
  IStatus* raw = old.Detach();
  // Zero means this was the last reference, so the replaced list held none.
  EXPECT_EQ(raw->Release(), 0u);
}

TEST_F(StatusTest, SetChildrenChangesNothingOnAFailure) {
  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  kelcore::InterfacePtr<IStatus> kept = WithSeverity(1), high = WithSeverity(4);
  multi->AddChild(kept.Get());
  UnreadableStatus unreadable;

  // The readable child comes first with severity 4, so a list or severity updated entry by entry
  // would show in the checks below.
  IStatus* failing[] = {high.Get(), &unreadable};
  EXPECT_EQ(multi->SetChildren(2, failing), KEL_E_NOT_AVAILABLE);
  // A null entry is refused instead of being stored.
  IStatus* withNull[] = {high.Get(), nullptr};
  EXPECT_EQ(multi->SetChildren(2, withNull), KEL_E_INVALIDARG);
  // A null array is refused for a nonzero count but accepted with count 0, which empties the list.
  EXPECT_EQ(multi->SetChildren(1, nullptr), KEL_E_POINTER);

  EXPECT_EQ(Children(multi.Get()), (std::vector<IStatus*>{kept.Get()}));
  EXPECT_EQ(Severity(multi.Get()), 1);
  // The refused call must leave no reference on this stack object.
  EXPECT_EQ(unreadable.m_refs, 1u);
  EXPECT_EQ(multi->SetChildren(0, nullptr), KEL_OK);
  EXPECT_TRUE(Children(multi.Get()).empty());
}

TEST_F(StatusTest, AddChildWithUnreadableSeverityKeepsTheChild) {
  kelcore::InterfacePtr<IMultiStatus> multi = NewMulti();
  UnreadableStatus unreadable;
  // Unlike SetChildren, a failure here does not undo the addition: the error is returned, the
  // child stays listed and the severity keeps its value.
  EXPECT_EQ(multi->AddChild(&unreadable), KEL_E_NOT_AVAILABLE);
  EXPECT_EQ(Children(multi.Get()), (std::vector<IStatus*>{&unreadable}));
  EXPECT_EQ(Severity(multi.Get()), 0);
  // Needed before the test ends: the stub is declared after multi and so is destroyed first, and
  // the list would otherwise release a dead object.
  multi->SetChildren(0, nullptr);
  EXPECT_EQ(unreadable.m_refs, 1u);
}

}  // namespace
