// The client side of the DDE management library: short conversations with a
// service by name, in which a client asks for items of a topic and gets data
// back. Services are processes of this user that listen on a local socket of
// the per-user folder (the wire form is platform/ipc/DdeWire.h). No program
// on Linux offers one, so a conversation finds no service unless a test
// starts one.
//
// Each call blocks the calling thread for at most its time-out; nothing here
// runs the event loop. Handles are table values: a stale handle fails safely.
#pragma once

#include "platform/WinTypes.h"

#include <string>

QUIBEL_DECLARE_HANDLE(HSZ);
QUIBEL_DECLARE_HANDLE(HCONV);
QUIBEL_DECLARE_HANDLE(HDDEDATA);

struct CONVCONTEXT;
using PCONVCONTEXT = CONVCONTEXT*;

// Never called here: a client-only instance gets no notifications.
using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ string1,
    HSZ string2, HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr DWORD CBF_SKIP_ALLNOTIFICATIONS = 0x003C0000;
constexpr int CP_WINANSI = 1004;
constexpr UINT XTYP_REQUEST = 0x20B0;
constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
constexpr DWORD DDE_FACK = 0x8000;

constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_SERVER_DIED = 0x400E;

// `*instance` receives the new instance; a callback is required.
UINT DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
// Ends the instance's conversations and frees its strings and data.
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ text);

// A conversation with the service on the topic; null (DMLERR_NO_CONV_ESTABLISHED)
// when no such service runs or it refuses the topic or does not answer in
// time. Names compare without ASCII case, as the system's atoms do.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
BOOL DdeDisconnect(HCONV conversation);

// Only XTYP_REQUEST without data and with a time-out: the item's data, or
// null when the service refused the item (DMLERR_NOTPROCESSED) or did not
// answer within the time-out (DMLERR_DATAACKTIMEOUT; the conversation is then
// over, since a late answer could be taken for the next one's).
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD dataLength, HCONV conversation, HSZ item,
    UINT format, UINT type, DWORD timeout, LPDWORD result);
// With a null buffer, the size of the data; otherwise the bytes copied from
// `offset` on, at most `maximum`.
DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD maximum, DWORD offset);
BOOL DdeFreeDataHandle(HDDEDATA data);

// Where a service of this user listens; empty when the per-user folder cannot
// be used.
std::string GetDdeServicePath(const char* service);
