// The connection-point container, its point, the enumerators and firing.
#include <gtest/gtest.h>

#include <winkit/create_instance.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "com_test_support.h"
#include "test_widget.h"
#include "winkit_test.h"

namespace {

// Gives each test a fresh widget, its event connection point and two sinks. The sinks are declared
// before the widget, so they are destroyed after it and outlive a connection it still holds.
class ConnectionPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(winkit::CreateInstance<TestWidget>(IID_ITestWidget, m_widget.Receive()), S_OK);
    winkit::ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(m_widget->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID__ITestWidgetEvents, m_point.Receive()), S_OK);
  }
  void TearDown() override {
    // Both references go first, because the point keeps the widget alive; only then can the module
    // count and the sink counts be expected at zero.
    m_point.Reset();
    m_widget.Reset();
    EXPECT_EQ(winkit::Module().LockCount(), 0);
    EXPECT_EQ(a.References(), 0u);
    EXPECT_EQ(b.References(), 0u);
  }

  std::vector<std::wstring> m_log;
  RecordingSink a{L"a", &m_log, DIID__ITestWidgetEvents};
  RecordingSink b{L"b", &m_log, DIID__ITestWidgetEvents};
  winkit::ComPtr<ITestWidget> m_widget;
  winkit::ComPtr<IConnectionPoint> m_point;
};

}  // namespace

TEST_F(ConnectionPointTest, EventGoesToEveryAdvisedSinkInOrder) {
  DWORD cookieA = 0, cookieB = 0;
  ASSERT_EQ(m_point->Advise(&a, &cookieA), S_OK);
  ASSERT_EQ(m_point->Advise(&b, &cookieB), S_OK);
  EXPECT_NE(cookieA, cookieB);
  EXPECT_EQ(a.References(), 1u);  // one reference per connection

  ASSERT_EQ(m_widget->Fire(7), S_OK);
  // Entries are sink name, event id and argument: event 1 with the value 7 reaches a, then b.
  EXPECT_EQ(m_log, (std::vector<std::wstring>{L"a:1:7", L"b:1:7"}));

  m_log.clear();
  EXPECT_EQ(m_point->Unadvise(cookieA), S_OK);
  EXPECT_EQ(a.References(), 0u);
  // A cookie is good for one Unadvise; the second finds no connection.
  EXPECT_EQ(m_point->Unadvise(cookieA), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(m_widget->Fire(8), S_OK);
  EXPECT_EQ(m_log, (std::vector<std::wstring>{L"b:1:8"}));

  // A freed slot is used again, so the new sink comes first.
  m_log.clear();
  DWORD again = 0;
  ASSERT_EQ(m_point->Advise(&a, &again), S_OK);
  // The cookie goes with the slot, so a new connection in the freed slot gets the old value back.
  EXPECT_EQ(again, cookieA);
  ASSERT_EQ(m_widget->Fire(9), S_OK);
  EXPECT_EQ(m_log, (std::vector<std::wstring>{L"a:1:9", L"b:1:9"}));
  EXPECT_EQ(m_point->Unadvise(again), S_OK);
  EXPECT_EQ(m_point->Unadvise(cookieB), S_OK);
}

// Sink a removes its own connection from inside its event; b must still be called in the same
// round.
TEST_F(ConnectionPointTest, SinkThatUnadvisesDuringTheEventDoesNotStopTheOthers) {
  DWORD cookieA = 0, cookieB = 0;
  ASSERT_EQ(m_point->Advise(&a, &cookieA), S_OK);
  ASSERT_EQ(m_point->Advise(&b, &cookieB), S_OK);
  a.onEvent = [&] { EXPECT_EQ(m_point->Unadvise(cookieA), S_OK); };
  ASSERT_EQ(m_widget->Fire(1), S_OK);
  EXPECT_EQ(m_log, (std::vector<std::wstring>{L"a:1:1", L"b:1:1"}));
  EXPECT_EQ(a.References(), 0u);
  m_log.clear();
  ASSERT_EQ(m_widget->Fire(2), S_OK);
  EXPECT_EQ(m_log, (std::vector<std::wstring>{L"b:1:2"}));
  EXPECT_EQ(m_point->Unadvise(cookieB), S_OK);
}

// A sink must not throw; one that does anyway ends its own call only, and
// keeps no extra reference.
TEST_F(ConnectionPointTest, ASinkThatThrowsDoesNotStopTheOthers) {
  DWORD cookieA = 0, cookieB = 0;
  ASSERT_EQ(m_point->Advise(&a, &cookieA), S_OK);
  ASSERT_EQ(m_point->Advise(&b, &cookieB), S_OK);
  // The sink logs before it runs onEvent, so a's entry appears although its call ends in an
  // exception.
  a.onEvent = [] { throw std::runtime_error("sink"); };
  ASSERT_EQ(m_widget->Fire(3), S_OK);
  EXPECT_EQ(m_log, (std::vector<std::wstring>{L"a:1:3", L"b:1:3"}));
  // This is the connection's own reference, so nothing taken for the failed call was left behind.
  EXPECT_EQ(a.References(), 1u);
  EXPECT_EQ(m_point->Unadvise(cookieA), S_OK);
  EXPECT_EQ(m_point->Unadvise(cookieB), S_OK);
}

TEST_F(ConnectionPointTest, AdviseRefusals) {
  DWORD cookie = 77;
  EXPECT_EQ(m_point->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(m_point->Advise(&a, nullptr), E_POINTER);
  RecordingSink stranger(L"c", &m_log, IID_ITestWidget);  // lacks the event interface
  // Set to non-zero again, so the zero after the refusal is known to come from Advise.
  cookie = 77;
  EXPECT_EQ(m_point->Advise(&stranger, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(stranger.References(), 0u);
  EXPECT_EQ(m_point->Unadvise(0), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(m_point->Unadvise(12345), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPointTest, ManySinksGrowTheArrayAndKeepTheirOrder) {
  std::vector<RecordingSink*> sinks;
  std::vector<std::wstring> expected;
  for (int i = 0; i < 11; ++i) {
    // The sink copies the name, so the temporary string may end with this statement. Sinks do not
    // delete themselves when their count reaches zero, hence the delete below.
    sinks.push_back(new RecordingSink(std::to_wstring(i).c_str(), &m_log, DIID__ITestWidgetEvents));
    DWORD cookie = 0;
    ASSERT_EQ(m_point->Advise(sinks.back(), &cookie), S_OK);
    // Cookies count up from 1 as slots are filled: the sink with i = 0 gets 1 and the last one,
    // with i = 10, gets 11.
    EXPECT_EQ(cookie, static_cast<DWORD>(i + 1));
    expected.push_back(std::to_wstring(i) + L":1:3");
  }
  ASSERT_EQ(m_widget->Fire(3), S_OK);
  EXPECT_EQ(m_log, expected);
  // The point holds the widget too, so it must be released for the next Reset to drop the last
  // reference.
  m_point.Reset();
  m_widget.Reset();  // the last reference: the object releases its sinks
  for (RecordingSink* sink : sinks) {
    EXPECT_EQ(sink->References(), 0u);
    delete sink;
  }
}

TEST_F(ConnectionPointTest, PointBelongsToItsContainer) {
  IID iid = IID_NULL;
  ASSERT_EQ(m_point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(IsEqualIID(iid, DIID__ITestWidgetEvents));
  winkit::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(m_point->GetConnectionPointContainer(container.Receive()), S_OK);
  winkit::ComPtr<IUnknown> fromPoint, fromWidget;
  ASSERT_EQ(container->QueryInterface(IID_IUnknown, fromPoint.ReceiveVoid()), S_OK);
  ASSERT_EQ(m_widget->QueryInterface(IID_IUnknown, fromWidget.ReceiveVoid()), S_OK);
  // COM identity is compared through IUnknown: equal pointers show that the point's container is
  // the widget itself.
  EXPECT_EQ(fromPoint.Get(), fromWidget.Get());

  // The point keeps the object alive.
  container.Reset();
  fromPoint.Reset();
  fromWidget.Reset();
  m_widget.Reset();
  EXPECT_EQ(g_widgetsAlive, 1);
  m_point.Reset();
  EXPECT_EQ(g_widgetsAlive, 0);

  winkit::ComPtr<IConnectionPointContainer> fresh;
  ASSERT_EQ(winkit::CreateInstance<TestWidget>(IID_IConnectionPointContainer, fresh.Receive()), S_OK);
  IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(1);
  EXPECT_EQ(fresh->FindConnectionPoint(IID_ITestWidget, &none), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(fresh->FindConnectionPoint(DIID__ITestWidgetEvents, nullptr), E_POINTER);
}

TEST_F(ConnectionPointTest, EnumConnectionPointsGivesTheOnePoint) {
  winkit::ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(m_widget->QueryInterface(IID_IConnectionPointContainer, container.ReceiveVoid()), S_OK);
  winkit::ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Receive()), S_OK);
  EXPECT_EQ(winkit::Module().LockCount(), 2);  // the widget and the enumerator
  IConnectionPoint* got[2] = {};
  ULONG fetched = 9;
  // Two are asked for and one exists, so Next gives S_FALSE with a count of 1.
  EXPECT_EQ(points->Next(2, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(got[0], m_point.Get());
  got[0]->Release();
  // The list is at its end here; the null count is accepted because just one element is asked for.
  EXPECT_EQ(points->Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(points->Reset(), S_OK);
  EXPECT_EQ(points->Skip(1), S_OK);
  EXPECT_EQ(points->Skip(1), S_FALSE);
  // With more than one element asked for, the caller could not tell how many were filled in, so a
  // null count is refused.
  EXPECT_EQ(points->Next(2, got, nullptr), E_POINTER);
}

TEST_F(ConnectionPointTest, EnumConnectionsIsASnapshotWithCookies) {
  DWORD cookieA = 0, cookieB = 0;
  ASSERT_EQ(m_point->Advise(&a, &cookieA), S_OK);
  ASSERT_EQ(m_point->Advise(&b, &cookieB), S_OK);
  winkit::ComPtr<IEnumConnections> connections;
  ASSERT_EQ(m_point->EnumConnections(connections.Receive()), S_OK);
  EXPECT_EQ(a.References(), 2u);  // the connection and the snapshot

  // Later changes do not show in the snapshot.
  EXPECT_EQ(m_point->Unadvise(cookieA), S_OK);
  EXPECT_EQ(a.References(), 1u);

  CONNECTDATA data[3] = {};
  ULONG fetched = 0;
  ASSERT_EQ(connections->Next(1, data, nullptr), S_OK);
  EXPECT_EQ(data[0].pUnk, static_cast<IUnknown*>(&a));
  EXPECT_EQ(data[0].dwCookie, cookieA);
  // A fetched entry carries its own reference, which the caller must release.
  data[0].pUnk->Release();

  winkit::ComPtr<IEnumConnections> clone;
  ASSERT_EQ(connections->Clone(clone.Receive()), S_OK);  // keeps the position
  // The clone starts at b, after the entry already read, so asking for 3 gives 1.
  EXPECT_EQ(clone->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(data[0].pUnk, static_cast<IUnknown*>(&b));
  EXPECT_EQ(data[0].dwCookie, cookieB);
  data[0].pUnk->Release();

  // The original keeps its own position apart from the clone, and after the reset it gives both
  // sinks again, including a, which is no longer connected.
  EXPECT_EQ(connections->Reset(), S_OK);
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();

  // Both enumerators hold references on sinks, so they must go before a's count can be expected at
  // zero.
  connections.Reset();
  clone.Reset();
  EXPECT_EQ(a.References(), 0u);
  EXPECT_EQ(m_point->Unadvise(cookieB), S_OK);
}
