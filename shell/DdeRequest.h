// Short client-only DDE conversations: each call opens its own instance and
// conversation, asks for its items as text and closes both again, so nothing
// carries over from one call to the next.
#pragma once

#include "platform/WinTypes.h"
#include "platform/text/CString.h"

#include <map>
#include <string>

// Item name to reply bytes as the service delivered them (a text reply with
// its terminating zero); an empty reply is no answer.
using DdeRequestTable = std::map<CString, std::string>;

// How long a service may take for one item.
constexpr DWORD kDdeRequestTimeout = 10000;

// Fills the replies of every item of the table in one conversation; TRUE
// when the conversation could be opened.
BOOL DdeRequestAll(const CString& service, const CString& topic, DdeRequestTable& table,
    DWORD timeout = kDdeRequestTimeout);
// One item; TRUE when the conversation worked and the reply is not empty.
BOOL DdeRequest(const CString& service, const CString& topic, const CString& item,
    std::string& reply, DWORD timeout = kDdeRequestTimeout);
