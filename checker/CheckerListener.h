// What a run of link checks or page saves tells its observers: on the
// user-interface thread, in the order the observers were registered.
//
// A registration never outlives its observer: an observer leaves every list
// it is in when it is destroyed, also in the middle of a notification, and
// is then skipped by the calls still to come.
#pragma once

#include "model/CheckResult.h"
#include "model/QbObject.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T> class CCheckerListenerList;

template <typename T> class CCheckerListener
{
public:
    CCheckerListener() = default;
    // A copy is registered nowhere.
    CCheckerListener(const CCheckerListener&) { }
    CCheckerListener& operator=(const CCheckerListener&) { return *this; }
    virtual ~CCheckerListener()
    {
        const std::vector<CCheckerListenerList<T>*> lists = m_lists;
        for (CCheckerListenerList<T>* list : lists)
            list->Forget(this);
    }

    // `items` is a copy of the run's whole item list.
    virtual void OnRunStarted(const std::vector<T*>& items) = 0;
    virtual void OnItemStarted(T* item) = 0;
    virtual void OnItemProgress(T* item, std::int32_t bytesRead) = 0;
    // The result lives for the call only.
    virtual void OnItemFinished(T* item, const CCheckResult& result) = 0;
    // Not told when the run was ended by force.
    virtual void OnRunEnded(const std::vector<T*>& items, BOOL aborted) = 0;

private:
    friend class CCheckerListenerList<T>;
    // The lists that know this listener.
    std::vector<CCheckerListenerList<T>*> m_lists;
};

// The observers of a run driver. Used on the user-interface thread only.
template <typename T> class CCheckerListenerList
{
public:
    using Listener = CCheckerListener<T>;

    CCheckerListenerList() = default;
    CCheckerListenerList(const CCheckerListenerList&) = delete;
    CCheckerListenerList& operator=(const CCheckerListenerList&) = delete;
    ~CCheckerListenerList()
    {
        for (Listener* listener : m_known) {
            std::vector<CCheckerListenerList*>& lists = listener->m_lists;
            lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
        }
    }

    // Appends a listener that is not in the list yet.
    void Add(Listener* listener)
    {
        if (!listener || Contains(listener))
            return;
        m_listeners.push_back(listener);
        if (std::find(m_known.begin(), m_known.end(), listener) == m_known.end()) {
            m_known.push_back(listener);
            listener->m_lists.push_back(this);
        }
    }
    void Remove(Listener* listener)
    {
        m_listeners.erase(
            std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    }
    void Clear() { m_listeners.clear(); }
    const std::vector<Listener*>& Get() const { return m_listeners; }
    bool Contains(const Listener* listener) const
    {
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }

    // Calls every listener of the list as it stands now. A listener may
    // register or remove listeners, or destroy one, while it is called.
    template <typename Call> void ForEach(Call call)
    {
        std::vector<Listener*> listeners = m_listeners;
        Walk(listeners, call);
    }

    // Empties the list first, then calls every listener that was in it, so
    // that listeners registered meanwhile (for a run started from one of
    // these calls) stay registered.
    template <typename Call> void TakeEach(Call call)
    {
        std::vector<Listener*> listeners;
        listeners.swap(m_listeners);
        Walk(listeners, call);
    }

private:
    friend class CCheckerListener<T>;

    // A listener going away: out of the list and out of every call in
    // progress.
    void Forget(Listener* listener)
    {
        Remove(listener);
        m_known.erase(std::remove(m_known.begin(), m_known.end(), listener), m_known.end());
        for (std::vector<Listener*>* walk : m_walks)
            std::replace(walk->begin(), walk->end(), listener, static_cast<Listener*>(nullptr));
    }

    template <typename Call> void Walk(std::vector<Listener*>& listeners, Call& call)
    {
        struct CWalkGuard
        {
            CWalkGuard(std::vector<std::vector<Listener*>*>& walks, std::vector<Listener*>* walk)
                : walks(walks)
                , walk(walk)
            {
                walks.push_back(walk);
            }
            ~CWalkGuard() { walks.erase(std::find(walks.begin(), walks.end(), walk)); }
            std::vector<std::vector<Listener*>*>& walks;
            std::vector<Listener*>* walk;
        } guard(m_walks, &listeners);
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i])
                call(listeners[i]);
        }
    }

    std::vector<Listener*> m_listeners;
    // Every listener whose destruction this list must hear of.
    std::vector<Listener*> m_known;
    // The copies being walked by calls in progress.
    std::vector<std::vector<Listener*>*> m_walks;
};

// The kinds of link-check run: what a finished item means to its listeners.
constexpr std::int32_t RUN_CHECK = 0;
constexpr std::int32_t RUN_FETCH_COMMENT = 1;
constexpr std::int32_t RUN_FETCH_TITLE = 2;
constexpr std::int32_t RUN_WIZARD_TEST = 3;
constexpr std::int32_t RUN_VIEW_HEADERS = 4;
constexpr std::int32_t RUN_VIEW_BODY = 5;

// An observer of link-check runs; whoever starts a run sets the run's kind on
// every such observer first.
class CQbCheckerListener : public CCheckerListener<CQbObject>
{
public:
    void SetRunType(std::int32_t type) { runKind = type; }

    std::int32_t runKind = RUN_CHECK;
};
