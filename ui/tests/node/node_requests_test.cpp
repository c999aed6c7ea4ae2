// Sign-up, account check and password change through the facade over the
// fake node: the copy into the node's records, the in-progress guard, the
// status events and the waits.
#include "node_support.h"

namespace {

// The sink is handed these ids in Invoke, and CountOf compares against them, so each test can tell
// which of the three requests an event belongs to.
constexpr DISPID kSignUpStatus = 0x3E9, kAccountCheckStatus = 0x3EA, kChangePasswordStatus = 0x3EB;

// Uses EXPECT because a fatal ASSERT can return only from a void function, and this one returns
// the record.
kelcore::InterfacePtr<INodeAccountInfoDispatch> NewAccount() {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> account;
  EXPECT_EQ(UICreateNodeAccountInfo(account.Receive()), S_OK);
  return account;
}

class NodeRequestsTest : public NodeDispatchTest {};

TEST_F(NodeRequestsTest, SignUpCopiesTheRecordAndReportsOnce) {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> account = NewAccount();
  // Two of the texts hold letters outside ASCII, so the copy also shows the change from UTF-16 to
  // UTF-8: U+00F6 arrives as the bytes C3 B6 and U+20AC as E2 82 AC.
  winkit::Bstr user(L"J\u00f6rg-1"), password(L"s\u00e9cret 1"), email(L"j@example.org"), name(L"J\u00f6rg \u20ac"),
      country(L"fi"), birthday(L"1980-01-01");
  account->put_Username(user.Get());
  account->put_password(password.Get());
  account->put_EmailAddress(email.Get());
  account->put_FullName(name.Get());
  account->put_CountryCode(country.Get());
  // Gender stays null: it is sent as an empty text.
  account->put_Birthday(birthday.Get());
  // A null record is refused before the request counts as started: the next call returns S_OK,
  // where a request in progress would give S_FALSE.
  EXPECT_EQ(m_node->SignUp(nullptr), E_POINTER);
  ASSERT_EQ(m_node->SignUp(account.Get()), S_OK);
  // The password literal is split after \xA9 because a hex escape takes every hex digit that
  // follows, and the "c" of "cret" is one. The order is user, password, e-mail, full name,
  // country, gender, birthday; the empty text holds the gender's place.
  EXPECT_EQ(m_fake->m_signUp, (std::vector<std::string>{"J\xC3\xB6rg-1", "s\xC3\xA9" "cret 1", "j@example.org",
                                                         "J\xC3\xB6rg \xE2\x82\xAC", "fi", "", "1980-01-01"}));
  // Both variables start with a value other than the expected one, so a getter that returned S_OK
  // without writing would be caught.
  VARIANT_BOOL busy = VARIANT_FALSE;
  NodeOperationStatusEnum status = _NodeOperation_Success;
  ASSERT_EQ(m_node->get_IsSigningUp(&busy), S_OK);
  ASSERT_EQ(m_node->get_SignUpStatus(&status), S_OK);
  EXPECT_EQ(busy, VARIANT_TRUE);
  EXPECT_EQ(status, _NodeOperation_Unknown);
  // One at a time: a second is refused without a call.
  EXPECT_EQ(m_node->SignUp(account.Get()), S_FALSE);
  EXPECT_EQ(m_fake->Count("SignUp"), 1);

  // The in-progress flag is cleared by the report and not by the return of SignUp. Code 4 reads
  // back as BadUser below.
  m_fake->ReportStatus(&net::INodeListener::OnSignUpStatus, 4);
  // The wait dispatches the report, so the event fires before it returns.
  ASSERT_EQ(m_node->WaitForSignUpStatus(), S_OK);
  EXPECT_EQ(m_sink->CountOf(kSignUpStatus), 1);
  m_node->get_IsSigningUp(&busy);
  m_node->get_SignUpStatus(&status);
  EXPECT_EQ(busy, VARIANT_FALSE);
  EXPECT_EQ(status, _NodeOperation_BadUser);
  // Nothing in progress: the wait returns at once.
  DWORD started = GetTickCount();
  // Unsigned subtraction gives the right span even when the tick count wraps to zero between the
  // two readings.
  EXPECT_EQ(m_node->WaitForSignUpStatus(), S_OK);
  EXPECT_LT(GetTickCount() - started, 1000u);
}

// Covers two points of failure: the node refuses the finished request, and the record fails while
// it is still being read. Neither may leave the in-progress flag set, or each later request would
// get S_FALSE.
TEST_F(NodeRequestsTest, AFailedCopyOrCallChangesNothing) {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> account = NewAccount();
  // The fake counts a call that it answers with a failure, so this attempt is the single SignUp
  // that the last line of the test finds.
  m_fake->Answer("SignUp", KEL_E_INVALIDARG);
  EXPECT_EQ(m_node->SignUp(account.Get()), KEL_E_INVALIDARG);
  VARIANT_BOOL busy = VARIANT_TRUE;
  m_node->get_IsSigningUp(&busy);
  EXPECT_EQ(busy, VARIANT_FALSE);
  // A record that fails to give a property stops the copy with its failure.
  class Broken final : public INodeAccountInfoDispatch {
   public:
    // The object lives on the stack, so its reference counts are fixed numbers and Release frees
    // nothing.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
      return E_NOTIMPL;
    }
    // Succeeds, so the copy already holds one text when the next property fails. The string is
    // newly allocated and belongs to the caller.
    STDMETHODIMP get_Username(BSTR* out) override { *out = SysAllocString(L"someone"); return S_OK; }
    STDMETHODIMP put_Username(BSTR) override { return E_NOTIMPL; }
    // The one getter with E_OUTOFMEMORY; the later ones give E_NOTIMPL. Seeing E_OUTOFMEMORY as
    // the result of SignUp therefore shows that the copy stopped here and did not go on to a later
    // failure.
    STDMETHODIMP get_password(BSTR*) override { return E_OUTOFMEMORY; }
    STDMETHODIMP put_password(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_EmailAddress(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_EmailAddress(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullName(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_CountryCode(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_CountryCode(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Gender(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Gender(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_Birthday(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Birthday(BSTR) override { return E_NOTIMPL; }
  } broken;
  EXPECT_EQ(m_node->SignUp(&broken), E_OUTOFMEMORY);
  // Still the one call from the refused attempt above: the broken record did not get as far as the
  // node.
  EXPECT_EQ(m_fake->Count("SignUp"), 1);
}

TEST_F(NodeRequestsTest, CheckAccountAndChangePassword) {
  kelcore::InterfacePtr<INodeAccountCheckInfoDispatch> check;
  ASSERT_EQ(UICreateNodeAccountCheckInfo(check.Receive()), S_OK);
  // A record whose name is null is copied as an empty text.
  ASSERT_EQ(m_node->CheckAccount(check.Get()), S_OK);
  EXPECT_EQ(m_fake->m_checked, "");
  // The same record is refused now because the first check has no status yet, not because of what
  // it holds.
  EXPECT_EQ(m_node->CheckAccount(check.Get()), S_FALSE);
  m_fake->ReportStatus(&net::INodeListener::OnAccountCheckStatus, 0);
  ASSERT_EQ(m_node->WaitForAccountCheckStatus(), S_OK);
  NodeOperationStatusEnum status = _NodeOperation_Unknown;
  m_node->get_AccountCheckStatus(&status);
  EXPECT_EQ(status, _NodeOperation_Success);
  EXPECT_EQ(m_sink->CountOf(kAccountCheckStatus), 1);

  // Three different texts, so that a swap of the old and new password on the way to the node would
  // show.
  winkit::Bstr user(L"alice"), before(L"old-pass"), after(L"new-pass");
  ASSERT_EQ(m_node->ChangePassword(user.Get(), before.Get(), after.Get()), S_OK);
  EXPECT_EQ(m_fake->m_passwordChange, (std::vector<std::string>{"alice", "old-pass", "new-pass"}));
  EXPECT_EQ(m_node->ChangePassword(user.Get(), before.Get(), after.Get()), S_FALSE);
  VARIANT_BOOL busy = VARIANT_FALSE;
  m_node->get_IsChangingPassword(&busy);
  EXPECT_EQ(busy, VARIANT_TRUE);
  // Code 5 is a bad password here, while the same number ends a sign-in as a bad session: the
  // codes have to be read by the request they answer.
  m_fake->ReportStatus(&net::INodeListener::OnChangePasswordStatus, 5);
  ASSERT_EQ(m_node->WaitForChangePasswordStatus(), S_OK);
  m_node->get_ChangePasswordStatus(&status);
  EXPECT_EQ(status, _NodeOperation_BadPassword);
  EXPECT_EQ(m_sink->CountOf(kChangePasswordStatus), 1);
  EXPECT_EQ(m_fake->Count("ChangePassword"), 1);
}

// Sign-up and account check are in progress together, which also shows that each request has its
// own guard: the second call returns S_OK, not S_FALSE.
TEST_F(NodeRequestsTest, AReportDuringAnotherRequestsWaitIsHandledToo) {
  kelcore::InterfacePtr<INodeAccountInfoDispatch> account = NewAccount();
  kelcore::InterfacePtr<INodeAccountCheckInfoDispatch> check;
  ASSERT_EQ(UICreateNodeAccountCheckInfo(check.Receive()), S_OK);
  ASSERT_EQ(m_node->SignUp(account.Get()), S_OK);
  ASSERT_EQ(m_node->CheckAccount(check.Get()), S_OK);
  // The check's report comes first, while the wait is for the sign-up.
  m_fake->ReportStatus(&net::INodeListener::OnAccountCheckStatus, 4);
  // The sign-up's report is sent only from inside the check's event. If the wait held back reports
  // of other requests, this would not run and the status it waits for would not come.
  m_sink->onEvent = [&](DISPID id) {
    if (id == kAccountCheckStatus) m_fake->ReportStatus(&net::INodeListener::OnSignUpStatus, 0);
  };
  ASSERT_EQ(m_node->WaitForSignUpStatus(), S_OK);
  EXPECT_EQ(m_sink->CountOf(kAccountCheckStatus), 1);
  EXPECT_EQ(m_sink->CountOf(kSignUpStatus), 1);
}

}  // namespace
