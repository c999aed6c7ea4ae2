// The framework started for one test, net.dll registered from the program
// folder as the main program does it, a node created by contract ID with a
// listener that records every report.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/strings.h"
#include "net/node.h"

// Bounded waits for every report.
inline constexpr DWORD kReportTimeout = 20000;

struct Report {
  enum Kind { kSignUp, kAccountCheck, kChangePassword, kOnline, kOffline } kind;
  int32 code;
  bool operator==(const Report& other) const { return kind == other.kind && code == other.code; }
};
void PrintTo(const Report& report, std::ostream* out);

class RecordingListener final : public net::INodeListener {
 public:
  RecordingListener();
  ~RecordingListener();

  KEL_METHOD QueryInterface(const qvID& iid, void** out) override;
  KEL_METHOD_(uint32) AddRef() override { return static_cast<uint32>(InterlockedIncrement(&m_refs)); }
  KEL_METHOD_(uint32) Release() override { return static_cast<uint32>(InterlockedDecrement(&m_refs)); }
  KEL_METHOD OnSignUpStatus(int32 code) override { return Add({Report::kSignUp, code}); }
  KEL_METHOD OnAccountCheckStatus(int32 code) override { return Add({Report::kAccountCheck, code}); }
  KEL_METHOD OnChangePasswordStatus(int32 code) override {
    return Add({Report::kChangePassword, code});
  }
  KEL_METHOD OnOnline(int32 level) override { return Add({Report::kOnline, level}); }
  KEL_METHOD OnOffline(int32 code) override { return Add({Report::kOffline, code}); }

  // Waits until `count` reports have come; the reports so far.
  std::vector<Report> WaitFor(size_t count, DWORD timeout = kReportTimeout);
  std::vector<Report> Reports();
  // Calls made while no other was running; false once two overlapped.
  bool NeverOverlapped() const { return !m_overlapped; }
  // Each call takes this long before it returns (to keep one in flight).
  void SetCallDuration(DWORD milliseconds) { m_callDuration = milliseconds; }
  // Runs on the reporting thread as each report comes, before it is recorded.
  // Set it before the node can report.
  void SetOnReport(std::function<void(const Report&)> hook) { m_onReport = std::move(hook); }
  // Signalled when a call has begun.
  HANDLE CallBegun() const { return m_begun; }
  LONG References() const { return m_refs; }

 private:
  qvresult Add(const Report& report);

  CRITICAL_SECTION m_lock;
  CONDITION_VARIABLE m_changed;
  std::vector<Report> m_reports;
  LONG m_refs = 0;
  LONG m_inCall = 0;
  bool m_overlapped = false;
  DWORD m_callDuration = 0;
  std::function<void(const Report&)> m_onReport;
  HANDLE m_begun;
};

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers a component module of the program folder.
  void Register(const char* fileName);
  // A new node by contract ID (the framework keeps none).
  kelcore::InterfacePtr<qvIBase> CreateByContract(const char* contractId);
  // The node aimed at the service's node server.
  void AimAt(unsigned short port, const char* host = "127.0.0.1");
  void SetAccount(const std::string& user, const std::string& password);
  // A new sign-up record with valid fields for `user`.
  net::INodeAccountInfo* NewAccount(const std::string& user, const std::string& password);
  net::INodeAccountCheckInfo* NewCheck(const std::string& user);
  // Waits until the last report is of `kind`, then gives every report.
  std::vector<Report> WaitForLast(Report::Kind kind, DWORD timeout = kReportTimeout);

  qvIServiceManager* m_services = nullptr;
  net::INode* m_node = nullptr;
  RecordingListener m_listener;
};

// A string container with the text, freed with the holder.
class Text {
 public:
  explicit Text(const std::string& text) : m_string(text.c_str()) {}
  const qvStringContainer* Get() const { return &m_string.Get(); }

 private:
  KEL::LocalString m_string;
};

// The text of a getter.
std::string TextFrom(net::INode* node, qvresult (__stdcall net::INode::*get)(qvStringContainer*));

// A started node's local connection as its host gives it: the port and
// the path prefix "/<secret>"; port 0 when the host has another form.
struct LocalHost {
  unsigned short port = 0;
  std::string prefix;
};
LocalHost LocalHostOf(net::INode* node);

// The threads of this process.
std::set<DWORD> ThreadIds();
// Handles (for waiting) of the threads that are not in `before`.
std::vector<HANDLE> ThreadsSince(const std::set<DWORD>& before);
// How many of `threads` have not ended within kThreadExitGrace; closes the handles.
inline constexpr DWORD kThreadExitGrace = 500;
size_t StillRunning(std::vector<HANDLE>& threads);
