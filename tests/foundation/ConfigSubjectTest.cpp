/*
 * Tests the program-wide CConfigSubject and its snapshot of the live CQuibelConfig.
 * NotifyListeners calls listeners in registration order and passes the snapshot as the previous
 * value. Duplicate registration means duplicate calls, and the list may change during a
 * notification. CopyToInstance restores every snapshotted field without notifying. Each test
 * resets the live record and snapshot to constructor values and removes its listeners.
 */
#include "foundation/ConfigSubject.h"
#include "platform/settings/AppProfile.h"
#include "support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records each call with the previous and the live value of CheckThreadCount.
class RecordingListener : public CConfigListener
{
public:
    RecordingListener(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void OnConfigChanged(const CQuibelConfig& previous) override
    {
        // Logs entries as "name:previous->live". For example, "b:5->9" means the snapshot held 5
        // and the live record 9.
        m_log.push_back(m_name + ":" + std::to_string(previous.CheckThreadCount) + "->"
            + std::to_string(CQuibelConfig::Instance().CheckThreadCount));
        if (m_onCall)
            m_onCall();
    }

    std::function<void()> m_onCall;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// The subject and the live record are program-wide: each test starts them
// from the constructor values and leaves no listener behind.
class ConfigSubjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CQuibelConfig::Instance() = CQuibelConfig();
        // The snapshot is program-wide too, so it is reset along with the live record.
        GetConfigSubject().m_snapshot = CQuibelConfig();
    }
    void TearDown() override
    {
        // Listeners left registered would point at destroyed fixture members in later tests.
        for (RecordingListener* listener : {&m_a, &m_b, &m_c})
            GetConfigSubject().RemoveListener(listener);
    }

    CScopedConfigHome m_home;
    std::vector<std::string> m_log;
    RecordingListener m_a {"a", m_log};
    RecordingListener m_b {"b", m_log};
    RecordingListener m_c {"c", m_log};
};

TEST_F(ConfigSubjectTest, OkNotifiesInRegistrationOrderWithThePreviousValues)
{
    CConfigSubject& subject = GetConfigSubject();
    subject.AddListener(&m_b);
    subject.AddListener(&m_a);
    // The snapshot is taken before the change, so listeners see the default 5 as previous and 9 as
    // live.
    subject.m_snapshot.CopyFromInstance();
    CQuibelConfig::Instance().CheckThreadCount = 9;
    subject.NotifyListeners();
    // Notifying again without reopening passes the same snapshot.
    subject.NotifyListeners();
    // Both notifications use the same snapshot, so both rounds log 5->9.
    EXPECT_EQ(m_log, (std::vector<std::string> {"b:5->9", "a:5->9", "b:5->9", "a:5->9"}));
}

TEST_F(ConfigSubjectTest, AListenerRegisteredTwiceIsCalledTwiceAndRemovedOnce)
{
    CConfigSubject& subject = GetConfigSubject();
    subject.AddListener(&m_a);
    subject.AddListener(&m_b);
    subject.AddListener(&m_a);
    subject.NotifyListeners();
    EXPECT_EQ(m_log, (std::vector<std::string> {"a:5->5", "b:5->5", "a:5->5"}));
    m_log.clear();
    // RemoveListener removes one registration of a. Removing m_c, which was never registered,
    // changes nothing.
    subject.RemoveListener(&m_a);
    subject.RemoveListener(&m_c); // never registered: nothing changes
    subject.NotifyListeners();
    EXPECT_EQ(m_log, (std::vector<std::string> {"b:5->5"}));
}

TEST_F(ConfigSubjectTest, ListenersChangedDuringANotificationFollowTheRunningIndex)
{
    CConfigSubject& subject = GetConfigSubject();
    subject.AddListener(&m_a);
    subject.AddListener(&m_b);
    subject.AddListener(&m_c);
    // a removes itself: b moves to a's place and is skipped this time.
    m_a.m_onCall = [&] { subject.RemoveListener(&m_a); };
    subject.NotifyListeners();
    // The loop runs by index. Removing a at index 0 moves b to 0 while the index moves on to 1, so
    // c runs and b is skipped.
    EXPECT_EQ(m_log, (std::vector<std::string> {"a:5->5", "c:5->5"}));
    m_log.clear();
    m_a.m_onCall = nullptr;
    // A listener added during the notification is called by it.
    m_c.m_onCall = [&] {
        m_c.m_onCall = nullptr;
        subject.AddListener(&m_a);
    };
    subject.NotifyListeners();
    // a is appended after c, and the running index reaches it in the same notification.
    EXPECT_EQ(m_log, (std::vector<std::string> {"b:5->5", "c:5->5", "a:5->5"}));
}

TEST_F(ConfigSubjectTest, CancelRestoresEveryValueListsAndMapsIncluded)
{
    CQuibelConfig& live = CQuibelConfig::Instance();
    live.SetMainListWidth(9, 31);
    live.ColumnIDs = {0, 1};
    CConfigSubject& subject = GetConfigSubject();
    subject.AddListener(&m_a);
    subject.m_snapshot.CopyFromInstance();

    // Two pages write their values into the live record.
    live.CheckThreadCount = 2;
    live.ColumnIDs.push_back(14);
    live.SetMainListWidth(9, 77);
    live.SetMainListWidth(14, 50);
    live.ToolBarIndexes.clear();
    live.ProxyAddress = "proxy";
    // Restoring puts back scalars, vectors and the width map as snapshotted, including the emptied
    // ToolBarIndexes.
    subject.m_snapshot.CopyToInstance();

    EXPECT_EQ(live.CheckThreadCount, 5);
    EXPECT_EQ(live.ColumnIDs, (IntVector {0, 1}));
    EXPECT_EQ(live.MainList, (CQuibelConfig::WidthMap {{9, 31}}));
    EXPECT_EQ(live.ToolBarIndexes.size(), 23u);
    EXPECT_EQ(live.ProxyAddress, "");
    // Restoring the snapshot calls no listener.
    EXPECT_TRUE(m_log.empty());
}

TEST(ConfigSubjectInstanceTest, OneSubjectServesTheWholeProgram)
{
    EXPECT_EQ(&GetConfigSubject(), &GetConfigSubject());
}

} // namespace
