/*
 * Tests ChangeStateOptions::Apply, which clears chosen check results on each given node and can
 * replace the request or judgement bits of its method. Checked puts every node into the same
 * changed state with a saved page, so each field a flag leaves alone still shows its value
 * afterwards. The first test uses the default options; the second clears every reset flag and
 * turns on one setting per case.
 */
#include "model/ChangeStateOptions.h"
#include "model/QbURL.h"

#include <gtest/gtest.h>

namespace {

// A favorite after a check that found it changed, with a saved page.
void Checked(CQbURL& node)
{
    node.SetState(STATE_UPDATED);
    node.SetUpdateTime(1600000000);
    node.SetCheckCode(200);
    node.SetCheckSize(512);
    node.SetCheckMessage("OK");
    node.SetPropertyString("MATCH", "2020-01-01", "");
    node.SetPropertyString("PATH", "example.com/index.html", "");
    node.SetPropertyString("USER", "me", "");
    // The method carries one request bit and two judgement bits, so a request change and a
    // judgement change can each be seen apart.
    node.SetMethod(METHOD_HEAD | METHOD_DATE | METHOD_REGEX);
}

TEST(ChangeStateOptionsTest, TheDefaultsResetEveryCheckResultAndKeepTheFlags)
{
    CQbURL a("a", "http://a/");
    CQbURL b("b", "http://b/");
    Checked(a);
    Checked(b);
    // Applying to two nodes in one call checks that every node in the list is changed, not just
    // the first.
    ChangeStateOptions().Apply({&a, &b});
    for (const CQbURL* node : {&a, &b}) {
        EXPECT_EQ(node->GetState(), STATE_NORMAL);
        EXPECT_EQ(node->GetUpdateTime(), 0);
        EXPECT_EQ(node->GetCheckCode(), 0);
        EXPECT_EQ(node->GetCheckSize(), 0);
        EXPECT_EQ(node->GetCheckMessage(), CString());
        // Of the properties, only USER is left: the defaults drop both the saved PATH and the
        // MATCH.
        EXPECT_EQ(node->GetCheckOption(), CString("USER|me"));
        EXPECT_EQ(node->GetMethod(), METHOD_HEAD | METHOD_DATE | METHOD_REGEX);
    }
}

// With every reset flag off, "nothing" shows that Apply changes no field on its own. Resetting the
// icon moves only the state to STATE_NORMAL. The request change swaps HEAD for GET and keeps DATE
// and REGEX, and the judgement change replaces DATE and REGEX with SIZE.
TEST(ChangeStateOptionsTest, EachFlagAloneAndTheCheckFlagChanges)
{
    struct
    {
        const char* name;
        void (*set)(ChangeStateOptions&);
        std::int32_t state;
        std::int32_t code;
        std::int32_t method;
        const char* properties;
    } cases[] = {
        {"nothing", [](ChangeStateOptions&) {}, STATE_UPDATED, 200,
            METHOD_HEAD | METHOD_DATE | METHOD_REGEX,
            "USER|me,PATH|example.com/index.html,MATCH|2020-01-01"},
        {"icon", [](ChangeStateOptions& o) { o.resetIcon = TRUE; }, STATE_NORMAL, 200,
            METHOD_HEAD | METHOD_DATE | METHOD_REGEX,
            "USER|me,PATH|example.com/index.html,MATCH|2020-01-01"},
        {"saved location", [](ChangeStateOptions& o) { o.resetSavedLocation = TRUE; },
            STATE_UPDATED, 200, METHOD_HEAD | METHOD_DATE | METHOD_REGEX,
            "USER|me,MATCH|2020-01-01"},
        {"request to GET",
            [](ChangeStateOptions& o) {
                o.changeRequest = TRUE;
                o.requestBits = METHOD_GET;
            },
            STATE_UPDATED, 200, METHOD_GET | METHOD_DATE | METHOD_REGEX,
            "USER|me,PATH|example.com/index.html,MATCH|2020-01-01"},
        {"judgement by size clears the expression",
            [](ChangeStateOptions& o) {
                o.changeJudgement = TRUE;
                o.judgementBits = METHOD_SIZE;
            },
            STATE_UPDATED, 200, METHOD_HEAD | METHOD_SIZE,
            "USER|me,PATH|example.com/index.html,MATCH|2020-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeStateOptions options;
        // All seven reset flags must be cleared here, since the defaults turn them on, as the
        // first test shows.
        options.resetIcon = options.resetSavedLocation = options.resetUpdateTime = FALSE;
        options.resetCode = options.resetSize = options.resetInformation = FALSE;
        options.resetMatch = FALSE;
        c.set(options);
        CQbURL node("n", "http://n/");
        Checked(node);
        options.Apply({&node});
        EXPECT_EQ(node.GetState(), c.state);
        EXPECT_EQ(node.GetCheckCode(), c.code);
        EXPECT_EQ(node.GetMethod(), c.method);
        // The option string lists the properties as name|value pairs joined by commas, in the
        // order shown in the table.
        EXPECT_EQ(node.GetCheckOption(), CString(c.properties));
    }
}

} // namespace
