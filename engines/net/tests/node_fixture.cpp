/*
 * Starts the component framework for a test, creates a node through it and gathers what the node
 * reports. SetUp builds the framework, the registered module, the node and the listener in that
 * order, and TearDown takes them down in reverse. Reports arrive through the listener's Add on the
 * node's threads and are kept under a lock, from which the waiting functions hand out copies. The
 * free functions read text from a node, split its local host and find threads that outlive their
 * work.
 */
#include "node_fixture.h"

#include <tlhelp32.h>

#include <cstdlib>
#include <ostream>

#include "kelhelpers/components.h"

// googletest calls this to print a Report in a failed comparison. The names are indexed by the
// enum value, so they must keep the order of Report::Kind.
void PrintTo(const Report& report, std::ostream* out) {
  static const char* const kNames[] = {"SignUp", "AccountCheck", "ChangePassword", "Online", "Offline"};
  *out << kNames[report.kind] << "(" << report.code << ")";
}

RecordingListener::RecordingListener() {
  InitializeCriticalSection(&m_lock);
  InitializeConditionVariable(&m_changed);
  // An auto-reset event: one wait uses up the signal, and several calls begun before a wait leave
  // just one.
  m_begun = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

RecordingListener::~RecordingListener() {
  CloseHandle(m_begun);
  DeleteCriticalSection(&m_lock);
}

qvresult RecordingListener::QueryInterface(const qvID& iid, void** out) {
  return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<net::INodeListener>(this)});
}

// The count goes up first and down last, so a second call that enters anywhere in between is noted
// as overlapping. The delay and the hook run outside the lock, which lets the test read the
// reports meanwhile; a report is not in the list yet when its hook runs.
qvresult RecordingListener::Add(const Report& report) {
  if (InterlockedIncrement(&m_inCall) > 1) m_overlapped = true;
  SetEvent(m_begun);
  if (m_callDuration) Sleep(m_callDuration);
  if (m_onReport) m_onReport(report);
  EnterCriticalSection(&m_lock);
  m_reports.push_back(report);
  LeaveCriticalSection(&m_lock);
  WakeAllConditionVariable(&m_changed);
  InterlockedDecrement(&m_inCall);
  return KEL_OK;
}

std::vector<Report> RecordingListener::WaitFor(size_t count, DWORD timeout) {
  DWORD started = GetTickCount();
  EnterCriticalSection(&m_lock);
  // Wake-ups can come early or for too few reports, so the count is tested again and only the rest
  // of the time is waited. When the time is up the caller gets fewer than `count`. A count of 0
  // returns at once, which Reports relies on.
  while (m_reports.size() < count) {
    DWORD spent = GetTickCount() - started;
    if (spent >= timeout) break;
    SleepConditionVariableCS(&m_changed, &m_lock, timeout - spent);
  }
  std::vector<Report> reports = m_reports;
  LeaveCriticalSection(&m_lock);
  return reports;
}

std::vector<Report> RecordingListener::Reports() { return WaitFor(0, 0); }

void NodeTest::SetUp() {
  ASSERT_EQ(KEL_Init(&m_services, nullptr, nullptr, nullptr, 0), KEL_OK);
  // An ASSERT inside Register leaves only Register; this wrapper makes SetUp stop as well.
  ASSERT_NO_FATAL_FAILURE(Register("net.dll"));
  kelcore::InterfacePtr<qvIBase> node = CreateByContract(net::kNodeContractId);
  ASSERT_TRUE(node);
  // m_node holds a reference of its own, given back in TearDown; the smart pointer's ends with
  // this function.
  ASSERT_EQ(node->QueryInterface(net::INode::kIID, reinterpret_cast<void**>(&m_node)), KEL_OK);
  ASSERT_EQ(m_node->AddListener(&m_listener), KEL_OK);
}

void NodeTest::Register(const char* fileName) {
  kelcore::InterfacePtr<qvIProperties> directory;
  ASSERT_EQ(m_services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID,
                                               directory.ReceiveVoid()),
            KEL_OK);
  kelcore::InterfacePtr<qvIFile> file;
  ASSERT_EQ(directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid()), KEL_OK);
  KEL::LocalString name(fileName);
  ASSERT_EQ(file->AppendNative(&name.Get()), KEL_OK);
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  ASSERT_EQ(registrar->AutoRegister(file.Get()), KEL_OK);
}

// Also runs when SetUp stopped halfway, hence the null checks. The node must be gone before the
// framework that made it is shut down.
void NodeTest::TearDown() {
  if (m_node) {
    m_node->Shutdown();
    m_node->Release();
    m_node = nullptr;
  }
  if (m_services) {
    EXPECT_EQ(KEL_Shutdown(m_services), KEL_OK);
  }
  m_services = nullptr;
  // The node let go of the listener.
  EXPECT_EQ(m_listener.References(), 0);
}

kelcore::InterfacePtr<qvIBase> NodeTest::CreateByContract(const char* contractId) {
  kelcore::InterfacePtr<qvIComponentManager> manager;
  kelcore::InterfacePtr<qvIBase> object;
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. On failure the
  // result is an empty pointer.
  EXPECT_EQ(KEL_GetComponents(manager.Receive()), KEL_OK);
  if (manager) {
    EXPECT_EQ(manager->CreateInstanceByContractID(contractId, nullptr, qvIBase::kIID, object.ReceiveVoid()), KEL_OK);
  }
  return object;
}

void NodeTest::AimAt(unsigned short port, const char* host) {
  ASSERT_EQ(m_node->SetRemoteAddress(Text(host).Get()), KEL_OK);
  ASSERT_EQ(m_node->SetRemotePort(port), KEL_OK);
}

void NodeTest::SetAccount(const std::string& user, const std::string& password) {
  ASSERT_EQ(m_node->SetUsername(Text(user).Get()), KEL_OK);
  ASSERT_EQ(m_node->SetPassword(Text(password).Get()), KEL_OK);
}

net::INodeAccountInfo* NodeTest::NewAccount(const std::string& user, const std::string& password) {
  kelcore::InterfacePtr<qvIBase> object = CreateByContract(net::kNodeAccountInfoContractId);
  net::INodeAccountInfo* account = nullptr;
  if (!object) return nullptr;
  object->QueryInterface(net::INodeAccountInfo::kIID, reinterpret_cast<void**>(&account));
  if (!account) return nullptr;
  account->SetUsername(Text(user).Get());
  account->SetPassword(Text(password).Get());
  account->SetEmailAddress(Text(user + "@example.org").Get());
  account->SetFullName(Text("A. Tester").Get());
  account->SetCountryCode(Text("fi").Get());
  account->SetGender(Text("").Get());
  account->SetBirthday(Text("1980-01-01").Get());
  return account;
}

net::INodeAccountCheckInfo* NodeTest::NewCheck(const std::string& user) {
  kelcore::InterfacePtr<qvIBase> object = CreateByContract(net::kNodeAccountCheckInfoContractId);
  net::INodeAccountCheckInfo* check = nullptr;
  if (!object) return nullptr;
  object->QueryInterface(net::INodeAccountCheckInfo::kIID,
                         reinterpret_cast<void**>(&check));
  if (check) check->SetUsername(Text(user).Get());
  return check;
}

// With three reports and the wanted kind not last, it waits for a fourth and looks again. At the
// timeout it returns what has come, so the caller must still check the last one.
std::vector<Report> NodeTest::WaitForLast(Report::Kind kind, DWORD timeout) {
  DWORD started = GetTickCount();
  for (;;) {
    std::vector<Report> reports = m_listener.Reports();
    if (!reports.empty() && reports.back().kind == kind) return reports;
    DWORD spent = GetTickCount() - started;
    if (spent >= timeout) return reports;
    m_listener.WaitFor(reports.size() + 1, timeout - spent);
  }
}

std::string TextFrom(net::INode* node, qvresult (__stdcall net::INode::*get)(qvStringContainer*)) {
  KEL::LocalString value;
  // The marker keeps a failed getter apart from one that gives an empty text.
  if (KEL_FAILED((node->*get)(value.Ptr()))) return "<failed>";
  return std::string(value.Data(), value.Length());
}

std::set<DWORD> ThreadIds() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry;
  // Thread32First fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  DWORD self = GetCurrentProcessId();
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // The snapshot holds the threads of the whole system.
    if (entry.th32OwnerProcessID == self) ids.insert(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

std::vector<HANDLE> ThreadsSince(const std::set<DWORD>& before) {
  std::vector<HANDLE> threads;
  for (DWORD id : ThreadIds()) {
    if (before.count(id)) continue;
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    // A thread that ended after the snapshot cannot be opened and is left out. The handles belong
    // to the caller until StillRunning closes them.
    if (thread) threads.push_back(thread);
  }
  return threads;
}

size_t StillRunning(std::vector<HANDLE>& threads) {
  size_t running = 0;
  // A framework join returns when the thread's function has ended; the
  // system lets the thread go a few milliseconds later.
  DWORD started = GetTickCount();
  for (HANDLE thread : threads) {
    DWORD spent = GetTickCount() - started;
    // All threads share one grace period: if the first takes 200 ms of the 500, the next gets 300.
    // Once it is used up, the rest are only polled.
    if (WaitForSingleObject(thread, spent < kThreadExitGrace ? kThreadExitGrace - spent : 0) != WAIT_OBJECT_0) {
      ++running;
    }
    CloseHandle(thread);
  }
  threads.clear();
  return running;
}

LocalHost LocalHostOf(net::INode* node) {
  LocalHost local;
  const std::string host = TextFrom(node, &net::INode::GetLocalConnectionHost);
  const std::string address = "127.0.0.1:";
  size_t slash = host.find('/');
  if (host.compare(0, address.size(), address) != 0 || slash == std::string::npos) return local;
  local.port = static_cast<unsigned short>(std::atoi(host.substr(address.size(), slash - address.size()).c_str()));
  local.prefix = host.substr(slash);
  return local;
}
