// The minimal COM layer: identifiers, strings and values of calls, the
// description that dispatch calls go through, registration scripts applied
// to the registry, and finding and loading a registered class.
#include "platform/com/BStr.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registrar.h"
#include "platform/com/TypeLibrary.h"
#include "platform/errors/WinError.h"
#include "platform/process/Module.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One identifier used everywhere below: as class, interface and type library, and as the value the
// registry scripts write.
constexpr GUID kSample
    = {0x76F91443, 0xE5E1, 0x4578, {0x9D, 0xCB, 0x63, 0x8D, 0x09, 0xC5, 0xCD, 0x03}};

// Returns "<missing>" on any failed query, so an absent key or value shows in the failure message
// instead of reading as empty text. The empty name reads the key's default value.
CString ReadText(const CString& key, const char* name = "")
{
    RegistryValue value;
    if (CRegistryStore::QueryValue(key, name, value) != ERROR_SUCCESS)
        return "<missing>";
    return value.data;
}

// Builds a named REG_SZ value for SetValue, which the fixtures use to plant registry entries
// directly.
RegistryValue TextValue(const char* name, const char* text)
{
    RegistryValue value;
    value.name = name;
    value.type = REG_SZ;
    value.data = text;
    return value;
}

TEST(GuidTest, TheRegistryFormReadsBackAndNothingElseIsTaken)
{
    EXPECT_EQ(GuidToString(kSample), "{76F91443-E5E1-4578-9DCB-638D09C5CD03}");
    GUID read {};
    // Parsing takes lowercase hex digits, while GuidToString writes them in upper case.
    ASSERT_TRUE(GuidFromString("{76f91443-e5e1-4578-9dcb-638d09c5cd03}", read));
    EXPECT_EQ(read, kSample);
    // Refused in order: empty text, no braces, one digit short, text after the closing brace,
    // dashes in the wrong places, and a character that is not a hex digit.
    for (const char* bad : {"", "76F91443-E5E1-4578-9DCB-638D09C5CD03",
             "{76F91443-E5E1-4578-9DCB-638D09C5CD0}", "{76F91443-E5E1-4578-9DCB-638D09C5CD03}x",
             "{76F91443-E5E1-4578-9DCB638D-09C5CD03}", "{76F9144G-E5E1-4578-9DCB-638D09C5CD03}"})
        EXPECT_FALSE(GuidFromString(bad, read)) << bad;

    // 38 characters of registry form plus the terminator: a 38-slot buffer makes StringFromGUID2
    // return 0, and 39 slots return the count including the terminator.
    OLECHAR wide[39];
    EXPECT_EQ(StringFromGUID2(kSample, wide, 38), 0);
    ASSERT_EQ(StringFromGUID2(kSample, wide, 39), 39);
    CLSID clsid {};
    EXPECT_EQ(CLSIDFromString(wide, &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);
    // A ProgID is not braced GUID text, so CLSIDFromString refuses it as a class string rather
    // than looking it up.
    EXPECT_EQ(CLSIDFromString(u"QuibelServer.API", &clsid), CO_E_CLASSSTRING);
    // The GUID text is valid but has one character after the closing brace, which IIDFromString
    // reports as E_INVALIDARG.
    EXPECT_EQ(IIDFromString(u"{76F91443-E5E1-4578-9DCB-638D09C5CD03}\u3042", &clsid), E_INVALIDARG);
}

TEST(BStrTest, TheLengthIsStoredSoZeroCharactersInsideCount)
{
    // Three UTF-16 units with a zero in the middle: the length is 3, the byte length 6 at two
    // bytes each, and a terminator follows at index 3.
    BSTR text = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // A length past what the prefix can hold is refused, not wrapped.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr);

    // Converting from CString gives the same three characters in UTF-16.
    CComBSTR japanese(CString("日本語"));
    EXPECT_EQ(japanese.View(), u"日本語");
    CComBSTR copy = japanese;
    // The copy gets its own allocation, so the pointers differ while the text matches; the move
    // leaves its source null.
    CComBSTR moved = std::move(japanese);
    EXPECT_EQ(copy.View(), moved.View());
    EXPECT_NE(static_cast<BSTR>(copy), static_cast<BSTR>(moved));
    EXPECT_EQ(static_cast<BSTR>(japanese), nullptr);
}

TEST(VariantTest, NumbersTextsAndNothingConvertBothWays)
{
    struct Case
    {
        CComVariant from;
        VARTYPE to;
        HRESULT result;
        const char16_t* text;
        LONG number;
    };
    const Case cases[] = {
        {CComVariant(LONG(-12)), VT_BSTR, S_OK, u"-12", 0},
        {CComVariant(u" 42 "), VT_I4, S_OK, nullptr, 42},
        {CComVariant(u"-2147483648"), VT_I4, S_OK, nullptr, -2147483647 - 1},
        {CComVariant(u"2147483648"), VT_I4, DISP_E_OVERFLOW, nullptr, 0},
        {CComVariant(u"12a"), VT_I4, DISP_E_TYPEMISMATCH, nullptr, 0},
        {CComVariant(u""), VT_I4, DISP_E_TYPEMISMATCH, nullptr, 0},
        {CComVariant(), VT_BSTR, S_OK, u"", 0},
        {CComVariant(), VT_I4, S_OK, nullptr, 0},
    };
    for (const Case& test : cases) {
        CComVariant result;
        ASSERT_EQ(VariantChangeType(&result, &test.from, 0, test.to), test.result);
        if (FAILED(test.result)) {
            // A failed conversion leaves the target empty, not half-filled.
            EXPECT_EQ(result.vt, VT_EMPTY);
            continue;
        }
        ASSERT_EQ(result.vt, test.to);
        if (test.to == VT_BSTR)
            EXPECT_EQ(std::u16string_view(result.bstrVal, SysStringLen(result.bstrVal)), test.text);
        else
            EXPECT_EQ(result.lVal, test.number);
    }
    CComVariant null;
    null.vt = VT_NULL;
    CComVariant target;
    // VT_NULL has no text form and is refused, while VT_EMPTY converts to "".
    EXPECT_EQ(VariantChangeType(&target, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    // In place: the text the value held is freed, not read after.
    CComVariant same(u"7");
    ASSERT_EQ(VariantChangeType(&same, &same, 0, VT_I4), S_OK);
    EXPECT_EQ(same.lVal, 7);
    CComVariant unknown;
    unknown.vt = 0x4000;
    EXPECT_EQ(VariantClear(&unknown), DISP_E_BADVARTYPE);
    // Reset before the variant goes out of scope, so its cleanup does not meet the unknown type
    // again.
    unknown.vt = VT_EMPTY;
}

// Built once as a function-local static and shared by every test below. Join has id 1 and takes
// text then a number; Nothing has id 7 and takes no arguments.
const CDispatchInterface& SampleInterface()
{
    static const CDispatchInterface face(
        kSample, "ISample", {{u"Join", 1, {VT_BSTR, VT_I4}}, {u"Nothing", 7, {}}});
    return face;
}

TEST(DispatchInterfaceTest, MethodsAreFoundByNameWithoutCase)
{
    const CDispatchInterface& face = SampleInterface();
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"jOIN"), const_cast<LPOLESTR>(u"x")};
    DISPID ids[2] = {0, 0};
    // Only the first name is looked up here; it matches Join although its case differs.
    EXPECT_EQ(face.GetIDsOfNames(names, 1, ids), S_OK);
    EXPECT_EQ(ids[0], 1);
    // Parameter names are not known.
    EXPECT_EQ(face.GetIDsOfNames(names, 2, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    // A known name is still filled in when a later one fails, and the unknown entry gets
    // DISPID_UNKNOWN.
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    LPOLESTR missing[] = {const_cast<LPOLESTR>(u"Joins")};
    // Lookup needs the whole name, so a longer name that begins with Join does not match.
    EXPECT_EQ(face.GetIDsOfNames(missing, 1, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

TEST(DispatchInterfaceTest, ACallIsCheckedAndItsArgumentsComeInDeclarationOrder)
{
    const CDispatchInterface& face = SampleInterface();
    // The last argument comes first in the block.
    CComVariant block[2] = {CComVariant(u"5"), CComVariant(LONG(12))};
    // The fields are the argument block, no named-argument ids, two arguments and no named ones.
    DISPPARAMS parameters {block, nullptr, 2, 0};
    std::vector<CComVariant> arguments;
    const DispatchMethod* method = nullptr;
    UINT argumentError = 99;
    // The block is reversed into declaration order and each argument is converted to its declared
    // type. block[1], the number 12, becomes the first argument as text "12"; block[0], the text
    // "5", becomes the second as the number 5.
    ASSERT_EQ(face.PrepareCall(1, DISPATCH_METHOD, &parameters, arguments, &argumentError, &method),
        S_OK);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(std::u16string_view(arguments[0].bstrVal), u"12");
    EXPECT_EQ(arguments[1].vt, VT_I4);
    EXPECT_EQ(arguments[1].lVal, 5);
    EXPECT_EQ(method->id, 1);

    struct Case
    {
        DISPID id;
        WORD flags;
        DISPPARAMS parameters;
        HRESULT result;
    };
    CComVariant notANumber[2] = {CComVariant(u"five"), CComVariant(u"a")};
    DISPID named = 0;
    // In order: an undeclared id, a method called as a property get, one argument where Join takes
    // two, two where Nothing takes none, a named argument, and "five" as the number argument.
    const Case refused[] = {
        {3, DISPATCH_METHOD, parameters, DISP_E_MEMBERNOTFOUND},
        {1, DISPATCH_PROPERTYGET, parameters, DISP_E_MEMBERNOTFOUND},
        {1, DISPATCH_METHOD, {block, nullptr, 1, 0}, DISP_E_BADPARAMCOUNT},
        {7, DISPATCH_METHOD, parameters, DISP_E_BADPARAMCOUNT},
        {1, DISPATCH_METHOD, {block, &named, 2, 1}, DISP_E_NONAMEDARGS},
        {1, DISPATCH_METHOD, {notANumber, nullptr, 2, 0}, DISP_E_TYPEMISMATCH},
    };
    for (const Case& test : refused) {
        // Reset on every pass, so the check after the loop sees only what the last case wrote: the
        // conversion of "five" fails.
        argumentError = 99;
        EXPECT_EQ(face.PrepareCall(
                      test.id, test.flags, &test.parameters, arguments, &argumentError, &method),
            test.result);
    }
    // The argument that did not convert, counted as Windows counts: the
    // second parameter is the first argument of the block.
    EXPECT_EQ(argumentError, 0u);
}

// A registry script with every kind of key.
const char kScript[] = R"(
HKCR
{
    Sample.Name = s 'Sample Class'
    {
        CLSID = s '%CLSID%'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Sample Class'
        {
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            'Two Words' = d 127
        }
    }
    Delete Sample.Old
}
HKCU
{
    Software
    {
        Shared
        {
            val Count = d '0x10'
        }
    }
}
)";

class RegistryScriptTest : public ::testing::Test
{
protected:
    // The module path holds a quote, a percent sign and the text %MODULE% itself, to show that
    // replaced text is neither parsed nor expanded again.
    RegistrarReplacements m_replacements {
        {"CLSID", GuidToString(kSample)}, {"MODULE", "/opt/o'neil %MODULE%/sample.so"}};
    // The script's HKCR root lands under Software\Classes, as the reads below show, so this is the
    // key the script names %CLSID% under CLSID.
    CString m_class = "Software\\Classes\\CLSID\\" + GuidToString(kSample);
    CScopedConfigHome m_home;
};

TEST_F(RegistryScriptTest, RegisteringWritesEveryKeyAndUnregisteringRemovesOnlyWhatItMay)
{
    // Left-overs: a key the script deletes, a stale sub-key of a key it
    // replaces whole, a key of another program under a key it only removes
    // when empty, and another class beside its own.
    for (const char* key : {"Software\\Classes\\Sample.Old\\Sub",
             "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}"})
        ASSERT_EQ(CRegistryStore::CreateKey(key, nullptr), ERROR_SUCCESS);
    // A sub-key that the ForceRemove on the class key must clear before the key is written again.
    ASSERT_EQ(CRegistryStore::CreateKey(m_class + "\\Stale", nullptr), ERROR_SUCCESS);
    ASSERT_EQ(CRegistryStore::CreateKey("Software\\Shared\\Other", nullptr), ERROR_SUCCESS);

    // True registers the scripts and false unregisters them.
    ASSERT_EQ(UpdateRegistryFromScripts({kScript}, m_replacements, true), S_OK);
    EXPECT_EQ(ReadText("Software\\Classes\\Sample.Name"), "Sample Class");
    EXPECT_EQ(ReadText("Software\\Classes\\Sample.Name\\CLSID"), GuidToString(kSample));
    EXPECT_EQ(ReadText(m_class), "Sample Class");
    // A replacement is text, whatever quotes or percent signs it holds.
    EXPECT_EQ(ReadText(m_class + "\\InprocServer32"), "/opt/o'neil %MODULE%/sample.so");
    EXPECT_EQ(ReadText(m_class + "\\InprocServer32", "ThreadingModel"), "Apartment");
    RegistryValue number;
    // The quoted key name may hold a space; d 127 makes a REG_DWORD.
    ASSERT_EQ(CRegistryStore::QueryValue(m_class + "\\Two Words", "", number), ERROR_SUCCESS);
    EXPECT_EQ(number.type, REG_DWORD);
    // 127 is stored as four little-endian bytes, with 0x7F in the lowest.
    EXPECT_EQ(number.data, std::string("\x7F\0\0\0", 4));
    ASSERT_EQ(CRegistryStore::QueryValue("Software\\Shared", "Count", number), ERROR_SUCCESS);
    // The quoted hex form d '0x10' gives 16.
    EXPECT_EQ(number.data, std::string("\x10\0\0\0", 4));
    EXPECT_FALSE(CRegistryStore::KeyExists(m_class + "\\Stale"));
    // Delete removes the key together with its sub-key.
    EXPECT_FALSE(CRegistryStore::KeyExists("Software\\Classes\\Sample.Old"));

    ASSERT_EQ(UpdateRegistryFromScripts({kScript}, m_replacements, false), S_OK);
    EXPECT_FALSE(CRegistryStore::KeyExists("Software\\Classes\\Sample.Name"));
    // The class key goes on unregistering, while NoRemove keeps CLSID itself and so the other
    // class beside it.
    EXPECT_FALSE(CRegistryStore::KeyExists(m_class));
    EXPECT_TRUE(CRegistryStore::KeyExists(
        "Software\\Classes\\CLSID\\{00000000-0000-0000-0000-000000000001}"));
    // The shared key keeps the other program's key; only the script's value goes.
    EXPECT_TRUE(CRegistryStore::KeyExists("Software\\Shared\\Other"));
    EXPECT_EQ(
        CRegistryStore::QueryValue("Software\\Shared", "Count", number), ERROR_FILE_NOT_FOUND);
    // Unregistering what is not there is no failure.
    EXPECT_EQ(UpdateRegistryFromScripts({kScript}, m_replacements, false), S_OK);
}

TEST_F(RegistryScriptTest, AScriptThatDoesNotReadOrAWriteThatFailsChangesNothing)
{
    // One value is written first so the store has a file, whose bytes then serve as the image that
    // every failure must leave untouched.
    ASSERT_EQ(CRegistryStore::SetValue("Software\\Kept", TextValue("", "x"), TRUE), ERROR_SUCCESS);
    const std::string before = testenv::ReadFileBytes(CRegistryStore::GetFilePath());
    // Keys nested without end: deeper than any script needs, or than a
    // stack holds.
    auto nested = [](int depth) {
        std::string script = "HKCR";
        for (int i = 0; i < depth; ++i)
            script += " { K";
        script += " = s 'x'";
        for (int i = 0; i < depth; ++i)
            script += " }";
        return script;
    };
    // One level past the 32 that the last step of this test still registers.
    const std::string deep = nested(33);
    const std::string bottomless = nested(10000);
    // In order: an unclosed quote, a root other than HKCR or HKCU, an unknown replacement, a
    // number one past the 32-bit range, an unknown value type, a missing closing brace, a named
    // value straight under the root, and the two over-deep scripts.
    for (const char* bad : {"HKCR { A = s 'open }", "HKLM { A = s 'x' }", "HKCR { A = s '%NOPE%' }",
             "HKCR { A = d 4294967296 }", "HKCR { A = x 'y' }", "HKCR { A = s 'x'",
             "HKCR { val A = s 'x' }", deep.c_str(), bottomless.c_str()}) {
        // Only the first 40 characters go into failure messages, so the 10000-level script does
        // not flood the output.
        const std::string shown = std::string(bad).substr(0, 40);
        CRegistryScript script;
        CString error;
        EXPECT_FALSE(script.Parse(bad, m_replacements, &error)) << shown;
        EXPECT_FALSE(error.IsEmpty()) << shown;
        // The valid script goes with it: either all are written or none.
        EXPECT_EQ(UpdateRegistryFromScripts({kScript, bad}, m_replacements, true), E_INVALIDARG);
    }

    // Neither parsing nor the refused updates wrote anything to the store's file.
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath()), before);

    // The hook fails the write of the ThreadingModel value, which comes after the keys and values
    // before it in the script. Registering reports disk full and leaves the file as it was.
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "ThreadingModel"; });
    EXPECT_EQ(UpdateRegistryFromScripts({kScript}, m_replacements, true),
        HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    // The previous hook is put back so later writes in this process do not fail.
    SetRegistryWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath()), before);

    // The deepest a script may go still registers.
    EXPECT_EQ(UpdateRegistryFromScripts({nested(32).c_str()}, m_replacements, true), S_OK);
}

TEST_F(RegistryScriptTest, ATypeLibraryIsRecordedWithItsInterfacesAndRemovedByVersion)
{
    const CDispatchInterface& face = SampleInterface();
    // Version 1.0 with the sample interface; the registry keys below take their "1.0" from these
    // two numbers.
    CTypeLibraryInfo library {kSample, 1, 0, "SAMPLELib", {&face}};
    const CString script = BuildTypeLibraryScript(library);
    const CString version = "Software\\Classes\\TypeLib\\" + GuidToString(kSample) + "\\1.0";
    const CString otherVersion = "Software\\Classes\\TypeLib\\" + GuidToString(kSample) + "\\2.0";
    const CString face_key = "Software\\Classes\\Interface\\" + GuidToString(kSample);

    ASSERT_EQ(UpdateRegistryFromScripts({script}, m_replacements, true), S_OK);
    EXPECT_EQ(ReadText(version), "SAMPLELib");
    // The library's win32 entry takes its path from the MODULE replacement.
    EXPECT_EQ(ReadText(version + "\\0\\win32"), "/opt/o'neil %MODULE%/sample.so");
    EXPECT_EQ(ReadText(version + "\\FLAGS"), "0");
    EXPECT_EQ(ReadText(face_key), "ISample");
    EXPECT_EQ(ReadText(face_key + "\\TypeLib"), GuidToString(kSample));
    // The interface entry points back to its library by identifier and version.
    EXPECT_EQ(ReadText(face_key + "\\TypeLib", "Version"), "1.0");

    // Another version of the library stays when this one goes.
    ASSERT_EQ(CRegistryStore::CreateKey(otherVersion, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(UpdateRegistryFromScripts({script}, m_replacements, false), S_OK);
    EXPECT_FALSE(CRegistryStore::KeyExists(version));
    EXPECT_TRUE(CRegistryStore::KeyExists(otherVersion));
    // The interface key goes while the Interface key above it stays.
    EXPECT_FALSE(CRegistryStore::KeyExists(face_key));
    EXPECT_TRUE(CRegistryStore::KeyExists("Software\\Classes\\Interface"));
}

class ComRuntimeTest : public ::testing::Test
{
protected:
    // Every test starts with COM initialised on its thread, once, so TearDown's single
    // CoUninitialize balances it.
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override { CoUninitialize(); }

    // Points a ProgID at a class by writing its CLSID sub-key; any text is accepted, including
    // text that is not a GUID.
    void Register(const char* progId, const char* text)
    {
        ASSERT_EQ(CRegistryStore::SetValue(CString("Software\\Classes\\") + progId + "\\CLSID",
                      TextValue("", text), TRUE),
            ERROR_SUCCESS);
    }
    // Writes the CurVer sub-key, which names the ProgID this one defers to when it has no CLSID of
    // its own.
    void SetCurVer(const char* progId, const char* current)
    {
        ASSERT_EQ(CRegistryStore::SetValue(CString("Software\\Classes\\") + progId + "\\CurVer",
                      TextValue("", current), TRUE),
            ERROR_SUCCESS);
    }
    // Sets the library path that creating kSample loads.
    void SetServer(const CString& path)
    {
        ASSERT_EQ(CRegistryStore::SetValue(
                      "Software\\Classes\\CLSID\\" + GuidToString(kSample) + "\\InprocServer32",
                      TextValue("", path), TRUE),
            ERROR_SUCCESS);
    }

    CScopedConfigHome m_home;
};

TEST_F(ComRuntimeTest, AProgIdWithoutAClassOfItsOwnFollowsItsCurrentVersion)
{
    const CString clsid = GuidToString(kSample);
    Register("Sample.Name.2", clsid);
    SetCurVer("Sample.Name", "Sample.Name.2");
    CLSID found {};
    // Sample.Name has no CLSID, so the lookup follows CurVer to Sample.Name.2, which has one.
    ASSERT_EQ(CLSIDFromProgID(u"Sample.Name", &found), S_OK);
    EXPECT_EQ(found, kSample);
    // ProgIDs are matched without regard to case.
    ASSERT_EQ(CLSIDFromProgID(u"sample.name.2", &found), S_OK);

    // A name of its own wins over its current version.
    Register("Sample.Other", "{00000001-0000-0000-0000-000000000000}");
    SetCurVer("Sample.Other", "Sample.Name.2");
    ASSERT_EQ(CLSIDFromProgID(u"Sample.Other", &found), S_OK);
    // Data1 1 shows the class came from Sample.Other's own entry, not from its CurVer target.
    EXPECT_EQ(found.Data1, 1u);

    SetCurVer("Loop.A", "Loop.B");
    SetCurVer("Loop.B", "Loop.A");
    Register("Broken", "not a class");
    // Each fails with CO_E_CLASSSTRING: a CurVer cycle, a name that is not registered, CLSID text
    // that is not a GUID, and an empty name. The cycle must end rather than loop.
    for (const char16_t* name : {u"Loop.A", u"Missing", u"Broken", u""})
        EXPECT_EQ(CLSIDFromProgID(name, &found), CO_E_CLASSSTRING);

    LPOLESTR progId = nullptr;
    // The class key has no ProgID value yet.
    EXPECT_EQ(ProgIDFromCLSID(kSample, &progId), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(CRegistryStore::SetValue("Software\\Classes\\CLSID\\" + clsid + "\\ProgID",
                  TextValue("", "Sample.Name.2"), TRUE),
        ERROR_SUCCESS);
    ASSERT_EQ(ProgIDFromCLSID(kSample, &progId), S_OK);
    EXPECT_EQ(std::u16string_view(progId), u"Sample.Name.2");
    // The returned string belongs to the caller and is freed with CoTaskMemFree.
    CoTaskMemFree(progId);
}

TEST_F(ComRuntimeTest, AClassWhoseLibraryIsMissingOrUnusableIsReportedAsSuch)
{
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);

    const std::string folder = testenv::MakeTempFolder("servers");
    struct Case
    {
        CString path;
        HRESULT result;
    };
    // A file that exists but cannot load as a library.
    testenv::WriteFileBytes(folder + "/garbage.so", "not a library");
    const Case cases[] = {
        {FromFileSystemPath(folder + "/missing.so"), CO_E_DLLNOTFOUND},
        {FromFileSystemPath(folder + "/garbage.so"), CO_E_ERRORINDLL},
        // A library that loads but serves no class.
        {QUIBEL_TEST_MODULE, CO_E_ERRORINDLL},
    };
    for (const Case& test : cases) {
        SetServer(test.path);
        EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                      reinterpret_cast<void**>(&object)),
            test.result)
            << test.path;
        // The out pointer stays null on every failure.
        EXPECT_EQ(object, nullptr);
    }
    // The library that serves no class is not kept loaded.
    EXPECT_EQ(GetModuleHandleA(QUIBEL_TEST_MODULE), nullptr);

    // Nothing is created on a thread that did not initialise COM.
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A second CoInitialize on an initialised thread returns S_FALSE and adds a count. The
    // CoUninitialize after it brings the count back to one, which TearDown then ends.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
}

} // namespace
