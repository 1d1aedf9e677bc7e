#include "foundation/ConfigSubject.h"

#include <algorithm>

CConfigListener::~CConfigListener() = default;

void CConfigSubject::AddListener(CConfigListener* listener)
{
    m_listeners.push_back(listener);
}

void CConfigSubject::RemoveListener(CConfigListener* listener)
{
    m_listeners.erase(
        std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CConfigSubject::NotifyListeners()
{
    // The count is read again after each call: listeners may register or
    // unregister while they are told.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->OnConfigChanged(m_snapshot);
}

CConfigSubject& GetConfigSubject()
{
    static CConfigSubject subject;
    return subject;
}
