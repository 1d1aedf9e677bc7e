/*
 * Tests the registry emulation that keeps current-user keys and values in a text file under a
 * per-test configuration folder, driven both through the Win32-style Reg* calls and through
 * CRegistryStore directly. The early tests check that values of each type round-trip through the
 * file, that names match without case yet keep their first spelling and stored order, and that
 * concurrent processes and threads neither lose writes nor see half-written files. Later tests
 * cover failed and transactional writes, damaged files, zero bytes in names, file modes, and files
 * or folders another user could have placed or written. Each test that sets a failure or notice
 * hook restores the earlier one before it ends.
 */
#include "platform/errors/WinError.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test gets its own configuration folder, so no registry is shared.
class RegistryTest : public ::testing::Test
{
protected:
    // Opens the key with full access, creating every missing key on the path; on failure the
    // expectation fails and the handle comes back null.
    HKEY Create(const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        return key;
    }

    // m_config is a reference into the folder string m_home holds, which works only because m_home
    // is declared, and so constructed, first.
    CScopedConfigHome m_home;
    const std::string& m_config = m_home.Folder();
};

// The bytes of a literal, zero bytes inside it included.
template <std::size_t N> std::string Bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, so N - 1 keeps every written byte, embedded and
    // explicit trailing zeros included: Bytes("ab\0") is three bytes, a, b and a zero.
    return std::string(text, N - 1);
}

// Asks first for the size alone with a null buffer, then reads into a buffer of exactly that size;
// a value that cannot be queried comes back as the marker <missing>, which no expected value
// equals.
std::string Query(HKEY key, const char* name, DWORD& type)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return "<missing>";
    std::string data(size, '\0');
    EXPECT_EQ(
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
        ERROR_SUCCESS);
    return data;
}

TEST_F(RegistryTest, ValuesOfEveryKindReadBackExactlyFromTheFile)
{
    // Every byte value from 0 to 255 once, so one binary value covers them all.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    struct Case
    {
        const char* name;
        DWORD type;
        std::string data; // as passed in
        std::string back; // as read back
    };
    // The string cases carry their terminating zero in the data, and the size read back counts it
    // too. CutAtZero shows a string is kept only through its first zero: ab, zero, cd is passed in
    // and ab, zero comes back. The empty name sets the key's default value.
    const std::vector<Case> cases = {
        {"Japanese", REG_SZ, Bytes("ブックマーク\0"), Bytes("ブックマーク\0")},
        // 0x5C, the path separator, as the second byte of a character.
        {"SecondByteBackslash", REG_SZ, Bytes("ソ表\0"), Bytes("ソ表\0")},
        {"Escapes", REG_SZ, Bytes("100% \"q\" \\ \t\r\n\0"), Bytes("100% \"q\" \\ \t\r\n\0")},
        {"NoUnicodeForm", REG_SZ, Bytes("\x80\xA0\xFD\xFE\xFF\x81\0"),
            Bytes("\x80\xA0\xFD\xFE\xFF\x81\0")},
        {"CutAtZero", REG_SZ, Bytes("ab\0cd"), Bytes("ab\0")},
        {"Expand", REG_EXPAND_SZ, Bytes("%HOME%/x\0"), Bytes("%HOME%/x\0")},
        {"Number", REG_DWORD, Bytes("\x78\x56\x34\x12"), Bytes("\x78\x56\x34\x12")},
        {"Bytes", REG_BINARY, everyByte, everyByte},
        {"NoBytes", REG_BINARY, std::string(), std::string()},
        {"OtherType", 7, Bytes("a\0b\0\0"), Bytes("a\0b\0\0")},
        {"", REG_SZ, Bytes("default value\0"), Bytes("default value\0")},
    };
    // All values are written through one handle and the handle is closed before the file is
    // checked, so the reads below go through a fresh open.
    HKEY key = Create("Software\\Dorvane\\Test");
    for (const Case& c : cases) {
        EXPECT_EQ(
            RegSetValueExA(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                static_cast<DWORD>(c.data.size())),
            ERROR_SUCCESS)
            << c.name;
    }
    RegCloseKey(key);

    // The writes must already have reached the registry file in the configuration folder.
    ASSERT_TRUE(std::filesystem::exists(m_config + "/Dorvane/registry"));
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dorvane\\Test", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    for (const Case& c : cases) {
        DWORD type = 0;
        EXPECT_EQ(Query(key, c.name, type), c.back) << c.name;
        // The type must survive as well as the bytes, including the type 7 case.
        EXPECT_EQ(type, c.type) << c.name;
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, KeysAreCreatedEnumeratedAndDeleted)
{
    DWORD disposition = 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Dorvane\\b", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    // The first create reports a new key; the same path in other letter case then opens that key
    // instead of making a second one.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\DORVANE\\B", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // Create makes each missing key along the path, here A, deep and er together.
    RegCloseKey(Create("Software\\Dorvane\\A\\deep\\er"));
    RegCloseKey(Create("Software\\Dorvane\\c"));

    HKEY dorvane = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dorvane", 0, KEY_READ, &dorvane),
        ERROR_SUCCESS);
    std::vector<std::string> names;
    // Enumeration runs by index until ERROR_NO_MORE_ITEMS, and length returns the name's length
    // without its terminator.
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD length = sizeof name;
        LONG error = RegEnumKeyExA(dorvane, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (error == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(error, ERROR_SUCCESS);
        EXPECT_EQ(length, std::strlen(name));
        names.push_back(name);
    }
    // The subkeys come back as A, b, c although b was created before A.
    EXPECT_EQ(names, (std::vector<std::string> {"A", "b", "c"}));
    // A one-byte buffer cannot hold even A with its terminator, so the call reports
    // ERROR_MORE_DATA instead of a cut name.
    char tiny[1];
    DWORD tinyLength = sizeof tiny;
    EXPECT_EQ(RegEnumKeyExA(dorvane, 0, tiny, &tinyLength, nullptr, nullptr, nullptr, nullptr),
        ERROR_MORE_DATA);

    // RegDeleteKeyA refuses a key that still has subkeys, with ERROR_ACCESS_DENIED, while
    // RegDeleteTreeA removes A with deep and er under it.
    EXPECT_EQ(RegDeleteKeyA(dorvane, "A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(dorvane, "b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(dorvane, "b"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(dorvane, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dorvane\\A\\deep", 0, KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
    // With b and A gone, c is the only subkey: it sits at index 0 and index 1 is already past the
    // end.
    DWORD length = 256;
    char name[256];
    EXPECT_EQ(RegEnumKeyExA(dorvane, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_SUCCESS);
    EXPECT_STREQ(name, "c");
    EXPECT_EQ(RegEnumKeyExA(dorvane, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
        ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegCloseKey(dorvane), ERROR_SUCCESS);
    // A closed handle stays invalid.
    EXPECT_EQ(RegCloseKey(dorvane), ERROR_INVALID_HANDLE);
    // Deleting through the closed handle fails the same way instead of acting on the key it once
    // named.
    EXPECT_EQ(RegDeleteKeyA(dorvane, "c"), ERROR_INVALID_HANDLE);
    // A path with a leading separator, or an empty part between two separators, is refused as a
    // parameter rather than looked up.
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &key), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\\\Dorvane", 0, KEY_READ, &key),
        ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, ClassesRootIsTheUsersSoftwareClasses)
{
    HKEY key = nullptr;
    // A key made under HKEY_CLASSES_ROOT lands under Software\Classes of the current user, where
    // CRegistryStore finds it by that longer path.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Quibel.Document\\CurVer", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // A null name sets the key's default value, read back below through the empty name; the size 3
    // counts the zero after v2.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("v2"), 3),
        ERROR_SUCCESS);
    RegCloseKey(key);
    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue("Software\\Classes\\Quibel.Document\\CurVer", "", value),
        ERROR_SUCCESS);
    EXPECT_EQ(value.data, "v2");
}

TEST_F(RegistryTest, ValuesAreEnumeratedInStoredOrderAndNamesMatchWithoutCase)
{
    HKEY key = Create("Software\\Dorvane\\Values");
    DWORD one = 1;
    DWORD two = 2;
    RegSetValueExA(key, "Zeta", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExA(key, "alpha", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    // The same value under another spelling: replaced, keeping its name and place.
    RegSetValueExA(key, "ZETA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
    // A REG_DWORD must be given 4 bytes; a 2-byte write is refused and stores nothing.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 2),
        ERROR_INVALID_PARAMETER);

    std::vector<std::pair<std::string, DWORD>> seen;
    for (DWORD i = 0;; ++i) {
        char name[32];
        DWORD length = sizeof name;
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof data;
        LONG error = RegEnumValueA(
            key, i, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
        if (error == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(error, ERROR_SUCCESS);
        seen.emplace_back(name, data);
    }
    // The order is the stored one, not sorted: Zeta, with its first spelling and its replaced data
    // 2, still comes before alpha.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, DWORD>> {{"Zeta", 2}, {"alpha", 1}}));

    // Buffer rules of a query: the size alone, then too small a buffer.
    RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // The size asked for through a lowercase name is 7, the six letters of abcdef and their
    // terminator.
    EXPECT_EQ(size, 7u);
    char small[4];
    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueExA(key, "TEXT", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    // After ERROR_MORE_DATA the size holds what the value needs, 7, not the 4 bytes the buffer
    // had.
    EXPECT_EQ(size, 7u);

    EXPECT_EQ(RegDeleteValueA(key, "alpha"), ERROR_SUCCESS);
    // A second delete of the same value finds nothing and says so.
    EXPECT_EQ(RegDeleteValueA(key, "alpha"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(
        RegQueryValueExA(key, "alpha", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // A handle opened for reading cannot write.
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dorvane\\Values", 0, KEY_READ, &readOnly),
        ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(readOnly, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
        ERROR_ACCESS_DENIED);
    RegCloseKey(readOnly);

    // A key deleted meanwhile is not brought back by a write through an old handle.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Dorvane\\Values"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
        ERROR_KEY_DELETED);
    // The failed write did not recreate the deleted key either.
    EXPECT_FALSE(CRegistryStore::KeyExists("Software\\Dorvane\\Values"));
    RegCloseKey(key);
}

// Builds a REG_SZ value of the given name and text in the form CRegistryStore::SetValue takes.
RegistryValue Text(const char* name, const std::string& text)
{
    RegistryValue value;
    value.name = name;
    value.type = REG_SZ;
    value.data = text;
    return value;
}

TEST_F(RegistryTest, TwoProcessesWritingDifferentValuesKeepBoth)
{
    constexpr int kWrites = 40;
    const CString key = "Software\\Dorvane\\Quibel Korvelle\\Options";
    // After fork the child writes Child0 to Child39 while the parent writes Parent0 to Parent39,
    // both into the same key of the same registry file. Each write must keep the other process's
    // values, so the key must end with 2 × 40 = 80 values.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        for (int i = 0; i < kWrites; ++i) {
            std::string name = "Child" + std::to_string(i);
            // A comparison result is 0 or 1, so this counts the failed writes.
            failures
                += CRegistryStore::SetValue(key, Text(name.c_str(), "c"), TRUE) != ERROR_SUCCESS;
        }
        // _exit ends the child without running atexit handlers or static destructors, so this copy
        // of the test process does not go on with the test run; status 1 reports any failed write.
        _exit(failures == 0 ? 0 : 1);
    }
    for (int i = 0; i < kWrites; ++i) {
        std::string name = "Parent" + std::to_string(i);
        EXPECT_EQ(CRegistryStore::SetValue(key, Text(name.c_str(), "p"), TRUE), ERROR_SUCCESS);
    }
    int status = 0;
    // The parent checks the child's writes only after it has exited normally with status 0.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<RegistryValue> values;
    ASSERT_EQ(CRegistryStore::EnumValues(key, values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), 2u * kWrites);
}

TEST_F(RegistryTest, EveryReadSeesTheFileAsItIsNow)
{
    const CString key = "Software\\Dorvane\\Quibel Korvelle\\Options";
    ASSERT_EQ(CRegistryStore::SetValue(key, Text("Mode", "a"), TRUE), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue(key, "Mode", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "a");
    // Another writer changes the file in place, to bytes of the same length,
    // at once after the read: the next read sees it.
    const std::string file = CRegistryStore::GetFilePath();
    std::string bytes = testenv::ReadFileBytes(file);
    // The file holds the value as "Mode"="a", so from the line's start the quote, M, o, d, e,
    // quote, equals sign and quote take offsets 0 to 7 and the a sits at offset 8.
    const std::size_t at = bytes.find("\"Mode\"=\"a\"");
    ASSERT_NE(at, std::string::npos) << bytes;
    bytes[at + 8] = 'b';
    // Writing the bytes back at the same length leaves the file's size unchanged, so the size
    // alone cannot show the change.
    testenv::WriteFileBytes(file, bytes);
    ASSERT_EQ(CRegistryStore::QueryValue(key, "Mode", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "b");
    // A write of this process, and a registry that goes.
    ASSERT_EQ(CRegistryStore::SetValue(key, Text("Mode", "c"), TRUE), ERROR_SUCCESS);
    ASSERT_EQ(CRegistryStore::QueryValue(key, "Mode", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "c");
    // With the file removed, the value reads as missing: no copy kept in the process answers the
    // read.
    ASSERT_EQ(unlink(file.c_str()), 0);
    EXPECT_EQ(CRegistryStore::QueryValue(key, "Mode", value), ERROR_FILE_NOT_FOUND);

    // Threads reading while another writes each see a whole registry.
    ASSERT_EQ(CRegistryStore::SetValue(key, Text("Mode", "0"), TRUE), ERROR_SUCCESS);
    // torn counts reads that failed or saw data other than one character; every value written
    // below is a single digit.
    std::atomic<int> torn {0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                RegistryValue seen;
                if (CRegistryStore::QueryValue(key, "Mode", seen) != ERROR_SUCCESS
                    || seen.data.size() != 1)
                    ++torn;
            }
        });
    }
    // The writes go on while the readers run, each storing i % 10: i = 13 writes 3.
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(CRegistryStore::SetValue(key, Text("Mode", std::to_string(i % 10).c_str()), TRUE),
            ERROR_SUCCESS);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(RegistryTest, AFailedWriteChangesNothingAndOtherWritesGoOn)
{
    const CString key = "Software\\Dorvane\\Quibel Korvelle\\Options";
    ASSERT_EQ(CRegistryStore::SetValue(key, Text("Kept", "old"), TRUE), ERROR_SUCCESS);
    std::string before = testenv::ReadFileBytes(CRegistryStore::GetFilePath());
    // The hook makes writes of Kept and New fail as if the disk were full; the earlier hook is
    // kept to restore it afterwards.
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "Kept" || name == "New"; });
    EXPECT_EQ(CRegistryStore::SetValue(key, Text("Kept", "new"), TRUE), ERROR_DISK_FULL);
    EXPECT_EQ(CRegistryStore::SetValue(key, Text("New", "x"), TRUE), ERROR_DISK_FULL);
    // Neither failed write changed a byte of the file, the existing Kept nor the new New.
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath()), before);
    // A value the hook does not name is still written while the hook is set, so a failure holds
    // back only its own write.
    EXPECT_EQ(CRegistryStore::SetValue(key, Text("Other", "y"), TRUE), ERROR_SUCCESS);
    SetRegistryWriteFailureHook(previous);

    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue(key, "Kept", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "old");
    // New was never stored and Kept still holds old.
    EXPECT_EQ(CRegistryStore::QueryValue(key, "New", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CRegistryStore::QueryValue(key, "Other", value), ERROR_SUCCESS);
    // No temporary file is left beside the registry and the writers' lock.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(CRegistryStore::GetFolderPath()))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    // Only the writers' lock and the registry itself may remain in the folder.
    EXPECT_EQ(entries, (std::vector<std::string> {".lock", "registry"}));
}

TEST_F(RegistryTest, AnUnreadableRegistryReadsEmptyAndIsNeverOverwritten)
{
    // A folder where the file should be cannot be read, whoever runs the test.
    ASSERT_EQ(mkdir((m_config + "/Dorvane").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(CRegistryStore::GetFilePath().c_str(), 0700), 0);
    RegistryValue value;
    // A directory at the registry's path reads as no registry at all.
    EXPECT_EQ(CRegistryStore::QueryValue("Software", "x", value), ERROR_FILE_NOT_FOUND);
    // A write fails instead of replacing the directory, which is still there afterwards.
    EXPECT_NE(CRegistryStore::SetValue("Software", Text("x", "y"), TRUE), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::is_directory(CRegistryStore::GetFilePath()));
}

TEST_F(RegistryTest, LinesThatCannotBeReadAreSkipped)
{
    ASSERT_EQ(mkdir((m_config + "/Dorvane").c_str(), 0700), 0);
    // Short has fewer than eight hex digits, Hex holds a character that is not hex, and [Broken
    // has no closing bracket, so Lost after it belongs to no key and is not stored under the key
    // above it either. The Sub section still reads with CRLF line ends, and its %E3%81 is turned
    // into the two bytes E3 and 81.
    testenv::WriteFileBytes(CRegistryStore::GetFilePath(),
        "[Software\\Dorvane]\n"
        "\"Good\"=dword:0000002a\n"
        "\"Short\"=dword:2a\n"
        "garbage line\n"
        "\"Hex\"=hex:0g\n"
        "[Broken\n"
        "\"Lost\"=\"x\"\n"
        "[Software\\Dorvane\\Sub]\r\n"
        "\"Text\"=\"%E3%81\"\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dorvane", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    // A dword is stored as eight hex digits and read back as four bytes, lowest first: 0000002a
    // gives 2a, 0, 0, 0.
    EXPECT_EQ(Query(key, "Good", type), Bytes("\x2a\0\0\0"));
    EXPECT_EQ(Query(key, "Short", type), "<missing>");
    EXPECT_EQ(Query(key, "Hex", type), "<missing>");
    EXPECT_EQ(Query(key, "Lost", type), "<missing>");
    RegCloseKey(key);
    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue("Software\\Dorvane\\Sub", "Text", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "\xE3\x81");
}

TEST_F(RegistryTest, NamesHoldingAZeroByteAreRefused)
{
    // Key and value names reach the program as zero-terminated texts, so a
    // name with a zero byte could never be asked for: such lines are not
    // read, and such names are never stored.
    ASSERT_EQ(mkdir((m_config + "/Dorvane").c_str(), 0700), 0);
    // The key written with %00, the key holding a raw zero byte and the value named with %00 are
    // all dropped, along with the values under the dropped keys; only the Dorvane key and its Good
    // value remain.
    testenv::WriteFileBytes(CRegistryStore::GetFilePath(),
        Bytes("[Software\\A%00B]\n\"Lost\"=dword:00000001\n"
              "[Software\\Raw\0Key]\n\"Lost\"=dword:00000002\n"
              "[Software\\Dorvane]\n\"Na%00me\"=dword:00000003\n\"Good\"=dword:00000004\n"));
    std::vector<CString> names;
    ASSERT_EQ(CRegistryStore::EnumKeys("Software", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<CString> {"Dorvane"}));
    std::vector<RegistryValue> values;
    ASSERT_EQ(CRegistryStore::EnumValues("Software\\Dorvane", values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Good");

    // The explicit length 9 keeps the zero byte inside the name instead of ending the string at
    // it.
    const CString zeroInside(std::string("Soft\0ware", 9));
    RegistryValue value;
    EXPECT_EQ(CRegistryStore::SetValue(zeroInside, Text("x", "y"), TRUE), ERROR_INVALID_PARAMETER);
    RegistryValue zeroName = Text("x", "z");
    zeroName.name = CString(std::string("x\0y", 3));
    EXPECT_EQ(CRegistryStore::SetValue("Software", zeroName, TRUE), ERROR_INVALID_PARAMETER);
    // Such a name is refused as a parameter when read as well as when written, and names no
    // existing key.
    EXPECT_EQ(CRegistryStore::QueryValue(zeroInside, "x", value), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CRegistryStore::KeyExists(zeroInside));
}

TEST_F(RegistryTest, ARegistryThatDidNotReadCleanlyIsKeptBeforeItsFirstRewrite)
{
    std::vector<CString> notices;
    // The hook records each notice for the checks below; the earlier hook is restored at the end.
    RegistryNoticeHook previous
        = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });
    ASSERT_EQ(mkdir((m_config + "/Dorvane").c_str(), 0700), 0);
    // Besides a comment line and a garbage line, the file holds Good twice, 2a and then 1; after
    // the rewrite Good reads 2a, so the first of the two is the one kept.
    const std::string damaged = "; my own note\n"
                                "[Software\\Dorvane]\n"
                                "\"Good\"=dword:0000002a\n"
                                "garbage line\n"
                                "\"Good\"=dword:00000001\n"
                                "\"Accent\"=\"caf\xC3\xA9\"\n";
    const std::string file = CRegistryStore::GetFilePath();
    const std::string copy = file + ".unreadable";
    testenv::WriteFileBytes(file, damaged);

    // Reading changes nothing; the first write keeps the file as it was.
    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue("Software\\Dorvane", "Good", value), ERROR_SUCCESS);
    // A read alone leaves no copy beside the file.
    EXPECT_FALSE(std::filesystem::exists(copy));
    // The first write, to an unrelated key, first copies the file's original bytes to
    // registry.unreadable and sends one notice naming that copy.
    ASSERT_EQ(CRegistryStore::SetValue("Software\\Other", Text("x", "y"), TRUE), ERROR_SUCCESS);
    EXPECT_EQ(testenv::ReadFileBytes(copy), damaged);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].Find(FromFileSystemPath(copy)), -1) << notices[0].GetString();

    // Rewritten, the registry reads cleanly: later writes keep no copy.
    ASSERT_EQ(CRegistryStore::SetValue("Software\\Other", Text("x", "z"), TRUE), ERROR_SUCCESS);
    // The rewritten file reads cleanly, so this write sends no new notice and leaves the copy as
    // it was.
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(testenv::ReadFileBytes(copy), damaged);
    ASSERT_EQ(CRegistryStore::QueryValue("Software\\Dorvane", "Good", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, Bytes("\x2a\0\0\0"));

    // A copy that cannot be kept stops the write: nothing is lost unseen.
    testenv::WriteFileBytes(file, damaged);
    // The hook fails only the atomic write of the copy; the registry write is then refused and the
    // damaged file stays exactly as it was.
    AtomicWriteFailureHook failCopy = SetAtomicWriteFailureHook(
        [&](const CString& path) { return path == FromFileSystemPath(copy); });
    EXPECT_NE(CRegistryStore::SetValue("Software\\Other", Text("x", "w"), TRUE), ERROR_SUCCESS);
    SetAtomicWriteFailureHook(failCopy);
    EXPECT_EQ(testenv::ReadFileBytes(file), damaged);
    SetRegistryNoticeHook(previous);
}

TEST_F(RegistryTest, OnlyTheUserMayReadTheRegistry)
{
    // It holds passwords; neither a permissive umask nor a folder that
    // others may enter lets them read it.
    struct CScopedUmask
    {
        // A umask of 022 would let new files be created 0644, readable by all; the struct restores
        // the earlier mask when the test ends.
        mode_t saved = umask(022);
        ~CScopedUmask() { umask(saved); }
    } mask;
    // The folder is made 0755, open to others to enter.
    ASSERT_EQ(mkdir((m_config + "/Dorvane").c_str(), 0755), 0);
    const std::string file = CRegistryStore::GetFilePath();
    auto modeOf = [](const std::string& path) {
        struct stat status;
        // The permission bits of the path, or 07777 if stat fails, so a missing file never passes
        // as 0600.
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777u;
    };
    ASSERT_EQ(CRegistryStore::SetValue("Software\\Dorvane", Text("PasswordKey", "k"), TRUE),
        ERROR_SUCCESS);
    // The first write creates the registry with mode 0600 in spite of the umask.
    EXPECT_EQ(modeOf(file), 0600u);

    // A registry made readable before is closed at its next write; so is the
    // copy kept of one that did not read cleanly.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(
        CRegistryStore::SetValue("Software\\Dorvane", Text("Proxy", "u:p@h"), TRUE), ERROR_SUCCESS);
    EXPECT_EQ(modeOf(file), 0600u);
    // A garbage file made 0644 is copied aside at the next write; both the copy and the new
    // registry must end up 0600.
    testenv::WriteFileBytes(file, "garbage line\n");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // The notice this write sends is not checked here, so the hook drops it.
    RegistryNoticeHook previous = SetRegistryNoticeHook([](const CString&) {});
    ASSERT_EQ(CRegistryStore::SetValue("Software\\Dorvane", Text("x", "y"), TRUE), ERROR_SUCCESS);
    SetRegistryNoticeHook(previous);
    EXPECT_EQ(modeOf(file + ".unreadable"), 0600u);
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(RegistryTest, AKeyWrittenOnlyThroughItsSubKeysKeepsTheCaseOfItsName)
{
    RegCloseKey(Create("Software\\Dorvane"));
    // Only the first call spells the keys Software and Dorvane; this one names them in capitals
    // and adds Sub.
    RegCloseKey(Create("SOFTWARE\\DORVANE\\Sub"));
    ASSERT_EQ(
        CRegistryStore::SetValue("software\\dorvane\\sub", Text("v", "1"), FALSE), ERROR_SUCCESS);
    std::vector<CString> names;
    ASSERT_EQ(CRegistryStore::EnumKeys("", names), ERROR_SUCCESS);
    // Neither the capitals nor the lowercase write renamed a key: each keeps the spelling it was
    // first made with, and a lookup in other case still finds it.
    EXPECT_EQ(names, (std::vector<CString> {"Software"}));
    ASSERT_EQ(CRegistryStore::EnumKeys("software", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<CString> {"Dorvane"}));
    ASSERT_EQ(CRegistryStore::EnumKeys("Software\\Dorvane", names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<CString> {"Sub"}));
}

} // namespace

TEST_F(RegistryTest, ATransactionWritesAllOfItsChangesOrNone)
{
    const CString key = "Software\\Classes\\Demo";
    ASSERT_EQ(CRegistryStore::SetValue(key, Text("Kept", "old"), TRUE), ERROR_SUCCESS);
    const std::string before = testenv::ReadFileBytes(CRegistryStore::GetFilePath());
    // Makes three changes and checks that the transaction already sees the first two before
    // anything is committed; its result is that of the third change, so a failure there is what
    // the transaction returns.
    auto step = [&](CRegistryTransaction& registry) -> LONG {
        EXPECT_EQ(registry.SetValue(key, Text("Kept", "new"), FALSE), ERROR_SUCCESS);
        EXPECT_EQ(registry.SetValue(key + "\\Sub", Text("A", "1"), TRUE), ERROR_SUCCESS);
        // The step sees its own changes.
        RegistryValue value;
        EXPECT_EQ(registry.QueryValue(key, "Kept", value), ERROR_SUCCESS);
        EXPECT_EQ(value.data, "new");
        EXPECT_TRUE(registry.KeyExists(key + "\\Sub"));
        return registry.SetValue(key + "\\Sub", Text("B", "2"), FALSE);
    };

    // A step that gives up after some changes, and a change the disk
    // refuses among several: the file stays as it was.
    EXPECT_EQ(CRegistryStore::Transact([&](CRegistryTransaction& registry) -> LONG {
        // The changes are made, then the callback gives up with ERROR_INVALID_DATA, which Transact
        // passes back with nothing written.
        step(registry);
        return ERROR_INVALID_DATA;
    }),
        ERROR_INVALID_DATA);
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath()), before);
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "B"; });
    // The hook fails only the write of B, after Kept and A were already changed in the
    // transaction; ERROR_DISK_FULL comes back and the file keeps Kept as old.
    EXPECT_EQ(CRegistryStore::Transact(step), ERROR_DISK_FULL);
    SetRegistryWriteFailureHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath()), before);

    // With no hook set all three changes reach the file together.
    ASSERT_EQ(CRegistryStore::Transact(step), ERROR_SUCCESS);
    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue(key, "Kept", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "new");
    EXPECT_EQ(CRegistryStore::QueryValue(key + "\\Sub", "A", value), ERROR_SUCCESS);
    EXPECT_EQ(CRegistryStore::QueryValue(key + "\\Sub", "B", value), ERROR_SUCCESS);
}

namespace {

// The key path the remaining tests read and write.
const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";

// lstat reports a symbolic link as the link itself, not the file it leads to; 0 when lstat fails,
// which no file type check accepts.
mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Another user's settings, in the registry's own form: a proxy that every
// checked address and its credentials would pass through.
const char kPlantedSettings[] = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                                "\"ProxyAddress\"=\"proxy.example\"\n";

} // namespace

// The registry folder was left open to everyone and another user put a link
// under the registry's name to one of this user's files: the file it leads to
// is never taken for the registry nor written, the user is told once, and the
// next write puts a registry of the user's own in its place, in a folder
// closed to others.
TEST_F(RegistryTest, ALinkPlantedInAFolderOthersCanWriteIsNeitherReadNorFollowed)
{
    // A link of the user's own is read through (SettingsFolderTest).
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can plant a link as another user";
    const std::string folder = m_config + "/Dorvane";
    // The chmod after mkdir makes the folder 0777 even if the umask cleared bits from the mode
    // given to mkdir.
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    // The link leads to a file in another temporary folder that holds registry text, so a read
    // through the link would find ProxyAddress.
    const std::string victim = testenv::MakeTempFolder("home") + "/.bashrc";
    testenv::WriteFileBytes(victim, kPlantedSettings);
    const std::string file = CRegistryStore::GetFilePath();
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
    // lchown changes the owner of the link itself, not of its target, and needs root.
    ASSERT_EQ(lchown(file.c_str(), 65534, 65534), 0);
    std::vector<CString> notices;
    RegistryNoticeHook previous
        = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });

    RegistryValue value;
    EXPECT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value), ERROR_FILE_NOT_FOUND);
    // Two reads both see no registry, yet only one notice is sent, and it names the link's path.
    EXPECT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].Find(FromFileSystemPath(file)), -1) << notices[0].GetString();

    // The write replaces the link: the target keeps its bytes, the path becomes a regular file
    // with mode 0600, and the folder loses its group and other write bits, so mode & 022 is 0.
    ASSERT_EQ(CRegistryStore::SetValue(kOptions, Text("UserAgent", "mine"), TRUE), ERROR_SUCCESS);
    SetRegistryNoticeHook(previous);
    EXPECT_EQ(testenv::ReadFileBytes(victim), kPlantedSettings);
    EXPECT_TRUE(S_ISREG(ModeOf(file)));
    EXPECT_EQ(ModeOf(file) & 07777, 0600u);
    EXPECT_EQ(ModeOf(folder) & 022, 0u);
    ASSERT_EQ(CRegistryStore::QueryValue(kOptions, "UserAgent", value), ERROR_SUCCESS);
    EXPECT_EQ(value.data, "mine");
    // The new registry holds only this process's value, not the ProxyAddress behind the link.
    EXPECT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(notices.size(), 1u);
}

// Whatever another user could have put in place of the registry, or could
// write, reads as no registry, without waiting on it, even in a folder that
// no one else could enter: a file of the user's that others could write is
// kept aside, never tightened and read. The user's own file that only the
// user can write reads. Cases that need another owner run as root.
TEST_F(RegistryTest, ARegistryAnotherUserCouldHaveWrittenIsNotRead)
{
    const std::string folder = m_config + "/Dorvane";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string file = CRegistryStore::GetFilePath();
    const bool root = geteuid() == 0;
    // For each case: a name for messages, whether it needs root, what to put at the registry path,
    // whether it is read, and its mode once read, which shows a file that is read is left with its
    // mode as it was.
    const struct
    {
        const char* name;
        bool needsRoot;
        std::function<void()> plant;
        bool read;
        // Its mode once read.
        mode_t mode;
    } cases[] = {
        {"the user's own file", false,
            [&] {
                testenv::WriteFileBytes(file, kPlantedSettings);
                ASSERT_EQ(chmod(file.c_str(), 0644), 0);
            },
            true, 0644},
        {"a file of the user's that others could write", false,
            [&] {
                testenv::WriteFileBytes(file, kPlantedSettings);
                ASSERT_EQ(chmod(file.c_str(), 0666), 0);
            },
            false, 0},
        {"a pipe", false, [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, false, 0},
        {"another user's file", true,
            [&] {
                testenv::WriteFileBytes(file, kPlantedSettings);
                ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
            },
            false, 0},
        {"a file the user's own group can write", true,
            [&] {
                // Owned by root's user and group with group write, run as root: a group of the
                // user's own may write it, so it is read and stays 0660.
                testenv::WriteFileBytes(file, kPlantedSettings);
                ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
                ASSERT_EQ(chmod(file.c_str(), 0660), 0);
            },
            true, 0660},
        {"a file of the user's that another group could write", true,
            [&] {
                testenv::WriteFileBytes(file, kPlantedSettings);
                // The user owns it, but a group other than the user's, here 65534, could write it,
                // so it is not read.
                ASSERT_EQ(chown(file.c_str(), geteuid(), 65534), 0);
                ASSERT_EQ(chmod(file.c_str(), 0620), 0);
            },
            false, 0},
    };
    // The notices these cases send are not checked, so the hook drops them.
    RegistryNoticeHook previous = SetRegistryNoticeHook([](const CString&) {});
    for (const auto& c : cases) {
        if (c.needsRoot && !root)
            continue;
        // Removes whatever the last case left at the path, the previous write's registry included;
        // on the first pass nothing is there.
        unlink(file.c_str());
        c.plant();
        RegistryValue value;
        EXPECT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value),
            c.read ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
            << c.name;
        if (c.read) {
            EXPECT_EQ(ModeOf(file) & 07777, c.mode) << c.name;
        }
        // A write puts the user's own registry in its place.
        ASSERT_EQ(CRegistryStore::SetValue(kOptions, Text("Mark", c.name), TRUE), ERROR_SUCCESS)
            << c.name;
        // After the write ProxyAddress is still found only for cases that were read, so the write
        // kept their contents and dropped what was not read.
        EXPECT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value),
            c.read ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
            << c.name;
        // Mark holds the case's name, showing this case's write landed.
        ASSERT_EQ(CRegistryStore::QueryValue(kOptions, "Mark", value), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(value.data, c.name);
    }
    SetRegistryNoticeHook(previous);
}

// A registry folder of another user's is neither read nor written, even
// where the file in it looks like the user's own.
TEST_F(RegistryTest, AFolderAnotherUserOwnsIsNeitherReadNorWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const std::string folder = m_config + "/Dorvane";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string file = CRegistryStore::GetFilePath();
    testenv::WriteFileBytes(file, kPlantedSettings);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    // The file is the user's own with mode 0600; only the folder is given to another owner.
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    std::vector<CString> notices;
    RegistryNoticeHook previous
        = SetRegistryNoticeHook([&](const CString& text) { notices.push_back(text); });
    RegistryValue value;
    // Nothing is read from the folder, and the write is refused with ERROR_ACCESS_DENIED instead
    // of changing it.
    EXPECT_EQ(CRegistryStore::QueryValue(kOptions, "ProxyAddress", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(
        CRegistryStore::SetValue(kOptions, Text("UserAgent", "mine"), TRUE), ERROR_ACCESS_DENIED);
    SetRegistryNoticeHook(previous);
    // The file keeps its bytes and the folder keeps mode 0755, not tightened.
    EXPECT_EQ(testenv::ReadFileBytes(file), kPlantedSettings);
    EXPECT_EQ(ModeOf(folder) & 07777, 0755u);
    // Exactly one notice is sent, naming the folder.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].Find(FromFileSystemPath(folder)), -1) << notices[0].GetString();
}
