/*
 * Drives the DDE client calls against a test server that answers item "item" under service
 * "Service" and topic "topic" with seven bytes, the last a zero. Each test gets a client-only
 * instance from SetUp, ended in TearDown. The helpers make string handles in that instance, so
 * they only work between the two. The tests cover reading data in pieces, refused items, failed
 * connects, time-outs that end a conversation, refused kinds of transaction, and handles that stop
 * working with their instance.
 */
#include "platform/ipc/Dde.h"
#include "platform/clipboard/ClipboardFormats.h"
#include "support/DdeTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// DdeInitializeA refuses a null callback, as a later test shows; this one is only there to be
// passed and returns no data.
HDDEDATA Ignore(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

class DdeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(
            DdeInitializeA(&m_instance, Ignore, APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0),
            DMLERR_NO_ERROR);
        ASSERT_TRUE(m_server.IsListening());
        // Built with an explicit length so the trailing zero stays part of the seven-byte answer.
        m_server.Answer("topic", "item", std::string("answer\0", 7));
    }
    void TearDown() override { DdeUninitialize(m_instance); }

    // The handles are never freed one by one; they end with the instance when TearDown calls
    // DdeUninitialize.
    HSZ String(const char* text) { return DdeCreateStringHandleA(m_instance, text, CP_WINANSI); }
    HCONV Connect(const char* service, const char* topic)
    {
        return DdeConnect(m_instance, String(service), String(topic), nullptr);
    }
    HDDEDATA Request(HCONV conversation, const char* item, DWORD timeout = 1000)
    {
        return DdeClientTransaction(
            nullptr, 0, conversation, String(item), CF_TEXT, XTYP_REQUEST, timeout, nullptr);
    }

    DWORD m_instance = 0;
    // Constructed with the fixture, before SetUp checks that it listens.
    testdde::CDdeTestServer m_server {"Service"};
};

TEST_F(DdeTest, RequestGivesTheServicesDataByPieces)
{
    // Service names do not care for ASCII case.
    HCONV conversation = Connect("SERVICE", "topic");
    ASSERT_NE(conversation, nullptr);
    DWORD result = 0;
    HDDEDATA data = DdeClientTransaction(
        nullptr, 0, conversation, String("item"), CF_TEXT, XTYP_REQUEST, 1000, &result);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(result, DDE_FACK);
    // A null buffer asks for the size: all seven bytes.
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 7u);
    BYTE buffer[8] = {};
    // Offset 2 and three bytes of "answer" give "swe".
    EXPECT_EQ(DdeGetData(data, buffer, 3, 2), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "swe");
    // From offset 5 only two bytes remain, 'r' and the zero, though eight were asked for.
    EXPECT_EQ(DdeGetData(data, buffer, 8, 5), 2u);
    EXPECT_EQ(DdeGetData(data, buffer, 8, 7), 0u);
    EXPECT_TRUE(DdeFreeDataHandle(data));
    // A handle can be freed only once; after that it reads as empty.
    EXPECT_FALSE(DdeFreeDataHandle(data));
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 0u);
    // The conversation goes on after a refused item.
    EXPECT_EQ(Request(conversation, "unknown"), nullptr);
    // A refused item fails the request alone, with DMLERR_NOTPROCESSED.
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_NOTPROCESSED);
    EXPECT_NE(Request(conversation, "item"), nullptr);
    EXPECT_TRUE(DdeDisconnect(conversation));
    // A second disconnect fails, and an ended conversation serves no more requests.
    EXPECT_FALSE(DdeDisconnect(conversation));
    EXPECT_EQ(Request(conversation, "item"), nullptr);
}

TEST_F(DdeTest, NoConversationWithoutTheServiceAndTopic)
{
    EXPECT_EQ(Connect("Nobody", "topic"), nullptr);
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_NO_CONV_ESTABLISHED);
    // Reading the last error clears it.
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_NO_ERROR);
    EXPECT_EQ(Connect("Service", "other topic"), nullptr);
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_NO_CONV_ESTABLISHED);
}

TEST_F(DdeTest, SilentServiceEndsTheConversationAtTheTimeOut)
{
    HCONV conversation = Connect("Service", "topic");
    ASSERT_NE(conversation, nullptr);
    m_server.SetSilent(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Request(conversation, "item", 150), nullptr);
    // The request waits out the full 150 ms before failing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_DATAACKTIMEOUT);
    // A late answer could be taken for the next one's: the conversation is over.
    m_server.SetSilent(false);
    EXPECT_EQ(Request(conversation, "item"), nullptr);
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_SERVER_DIED);
    // A fresh conversation with the same server still works.
    EXPECT_NE(Request(Connect("Service", "topic"), "item"), nullptr);
}

TEST_F(DdeTest, OnlyPlainRequestsWithATimeOut)
{
    HCONV conversation = Connect("Service", "topic");
    ASSERT_NE(conversation, nullptr);
    BYTE poke[] = "data";
    // Data passed with a request is refused, as is the asynchronous time-out and the transaction
    // type in the third call.
    EXPECT_EQ(DdeClientTransaction(
                  poke, 5, conversation, String("item"), CF_TEXT, XTYP_REQUEST, 1000, nullptr),
        nullptr);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, String("item"), CF_TEXT, XTYP_REQUEST,
                  TIMEOUT_ASYNC, nullptr),
        nullptr);
    EXPECT_EQ(DdeClientTransaction(
                  nullptr, 0, conversation, String("item"), CF_TEXT, 0x4050, 1000, nullptr),
        nullptr);
    EXPECT_EQ(DdeGetLastError(m_instance), DMLERR_INVALIDPARAMETER);
    // None of the refused calls reached the server.
    EXPECT_EQ(m_server.Requests().size(), 0u);
}

TEST_F(DdeTest, EndedInstanceTakesItsHandlesAlong)
{
    DWORD other = 0;
    EXPECT_EQ(DdeInitializeA(&other, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_INVALIDPARAMETER);
    ASSERT_EQ(DdeInitializeA(&other, Ignore, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HSZ service = DdeCreateStringHandleA(other, "Service", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(other, "topic", CP_WINANSI);
    HCONV conversation = DdeConnect(other, service, topic, nullptr);
    ASSERT_NE(conversation, nullptr);
    // Another instance's string is not this one's to free.
    EXPECT_FALSE(DdeFreeStringHandle(m_instance, service));
    EXPECT_TRUE(DdeUninitialize(other));
    // An instance can be ended only once; its string handles, conversations and new calls all fail
    // after that.
    EXPECT_FALSE(DdeUninitialize(other));
    EXPECT_FALSE(DdeFreeStringHandle(other, topic));
    EXPECT_FALSE(DdeDisconnect(conversation));
    EXPECT_EQ(DdeConnect(other, service, topic, nullptr), nullptr);
    // Calls on the ended instance report that it is not initialised.
    EXPECT_EQ(DdeGetLastError(other), DMLERR_DLL_NOT_INITIALIZED);
    EXPECT_EQ(DdeCreateStringHandleA(other, "x", CP_WINANSI), nullptr);
}

} // namespace
