// A folder tree tells its listeners which folder became selected; the
// document window, the list view and the folder picker listen.
#pragma once

#include <algorithm>
#include <vector>

template <typename T> class CTreeListener
{
public:
    virtual ~CTreeListener() = default;
    virtual void OnFolderSelected(T* folder) = 0;
};

template <typename T> class CTreeListenerSubject
{
public:
    virtual ~CTreeListenerSubject() = default;

    // Tells every listener, in registration order.
    virtual void Notify(T* folder)
    {
        // By index: a listener may remove itself while it is told.
        for (std::size_t i = 0; i < listeners.size(); ++i)
            listeners[i]->OnFolderSelected(folder);
    }
    // Appends, even when the listener is registered already.
    virtual void AddListener(CTreeListener<T>* listener) { listeners.push_back(listener); }
    // Removes every registration of the listener.
    virtual void RemoveListener(CTreeListener<T>* listener)
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    virtual int GetListenerCount() const { return static_cast<int>(listeners.size()); }

private:
    // Not owned.
    std::vector<CTreeListener<T>*> listeners;
};
