// Change notification of the settings. The option dialog edits the live
// record in place; the subject keeps a snapshot taken when the dialog opens,
// so Cancel can restore it, and on OK it tells every listener, passing the
// snapshot that holds the previous values.
#pragma once

#include "foundation/QuibelConfig.h"

#include <vector>

class CConfigListener
{
public:
    virtual ~CConfigListener();
    // `previous` holds the values before the change; the live record the new ones.
    virtual void OnConfigChanged(const CQuibelConfig& previous) = 0;
};

class CConfigSubject
{
public:
    // Appends the listener, even when it is registered already.
    void AddListener(CConfigListener* listener);
    // Removes every registration of the listener.
    void RemoveListener(CConfigListener* listener);
    // Calls the listeners in registration order with the snapshot. A listener
    // added meanwhile is called too; removing one at or before the current
    // position makes the next one be skipped this time.
    void NotifyListeners();

    CQuibelConfig m_snapshot;

private:
    // Not owned; whoever registers removes the registration before going away.
    std::vector<CConfigListener*> m_listeners;
};

CConfigSubject& GetConfigSubject();
