// A list of entries tells its listeners which entry the user chose: flag 0
// when it was selected in the list, flag 1 when a folder was opened from the
// list (the folder tree then selects it). The folder tree and the document
// window listen.
#pragma once

#include <algorithm>
#include <vector>

template <typename T> class CListListener
{
public:
    virtual ~CListListener() = default;
    virtual void OnListNotify(T* node, int flag) = 0;
};

template <typename T> class CListListenerSubject
{
public:
    virtual ~CListListenerSubject() = default;

    // Appends, even when the listener is registered already.
    virtual void AddListener(CListListener<T>* listener) { listeners.push_back(listener); }
    // Tells every listener, in registration order.
    virtual void Notify(T* node, int flag)
    {
        // By index: a listener may remove itself while it is told.
        for (std::size_t i = 0; i < listeners.size(); ++i)
            listeners[i]->OnListNotify(node, flag);
    }
    // Removes every registration of the listener.
    void RemoveListener(CListListener<T>* listener)
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }

private:
    // Not owned.
    std::vector<CListListener<T>*> listeners;
};
