/*
 * Tests CAppProfile, which keeps settings in the registry store under Software, then the registry
 * key, then the profile name, then one key per section. The fixture sets the app name, registry
 * key and profile name before each test and keeps a CScopedConfigHome alive for the test's length.
 * The tests cover writing and reading ints, strings and binary data, and reading defaults for
 * missing or differently typed values. They also cover deleting entries or whole sections with
 * null arguments, refusing writes when no registry key is set, and sharing one profile object for
 * the process.
 */
#include "platform/settings/AppProfile.h"
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class AppProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the profile name must come after the registry key to take effect, as
        // the `other` profile below shows.
        m_profile.SetAppName("Quibel");
        m_profile.SetRegistryKey("Dorvane");
        m_profile.SetProfileName("Quibel Korvelle");
    }

    CScopedConfigHome m_home;
    CAppProfile m_profile;
};

TEST_F(AppProfileTest, ValuesLiveBelowTheRegistryKeyAndProfileName)
{
    EXPECT_EQ(m_profile.GetAppRegistryPath(), "Software\\Dorvane\\Quibel Korvelle");
    // The value is stored as REG_DWORD. GetProfileInt returns an unsigned value, so the read-back
    // is cast to int to compare with -7.
    ASSERT_TRUE(m_profile.WriteProfileInt("Options", "CommandLimit", -7));
    ASSERT_TRUE(m_profile.WriteProfileString("Options", "DefaultFile", "/a/ブック.qbd"));
    const BYTE bar[] = {0, 1, 0xFF, 0x80};
    ASSERT_TRUE(m_profile.WriteProfileBinary("BarState", "Data", bar, sizeof bar));

    RegistryValue value;
    ASSERT_EQ(CRegistryStore::QueryValue(
                  "Software\\Dorvane\\Quibel Korvelle\\Options", "CommandLimit", value),
        ERROR_SUCCESS);
    EXPECT_EQ(value.type, REG_DWORD);
    EXPECT_EQ(static_cast<int>(m_profile.GetProfileInt("Options", "CommandLimit", 3)), -7);
    EXPECT_EQ(m_profile.GetProfileString("Options", "DefaultFile"), "/a/ブック.qbd");

    BYTE* data = nullptr;
    UINT bytes = 0;
    // The pointer form hands back a new buffer that the caller owns. Here unique_ptr<BYTE[]>
    // releases it.
    ASSERT_TRUE(m_profile.GetProfileBinary("BarState", "Data", &data, &bytes));
    std::unique_ptr<BYTE[]> owned(data);
    ASSERT_EQ(bytes, sizeof bar);
    EXPECT_EQ(std::vector<BYTE>(data, data + bytes), std::vector<BYTE>(bar, bar + sizeof bar));

    // The profile name set after the registry key is the one used.
    CAppProfile other;
    // Without a profile name, the path ends in the app name.
    other.SetAppName("Quibel");
    other.SetRegistryKey("Dorvane");
    EXPECT_EQ(other.GetAppRegistryPath(), "Software\\Dorvane\\Quibel");
}

TEST_F(AppProfileTest, MissingValuesAndValuesOfAnotherTypeReadAsTheDefault)
{
    ASSERT_TRUE(m_profile.WriteProfileString("Options", "Number", "12"));
    ASSERT_TRUE(m_profile.WriteProfileInt("Options", "Text", 12));
    // The string "12" is not converted to a number, so the default is returned.
    EXPECT_EQ(m_profile.GetProfileInt("Options", "Number", 5), 5u);
    EXPECT_EQ(m_profile.GetProfileInt("Options", "Missing", 5), 5u);
    EXPECT_EQ(m_profile.GetProfileInt("NoSection", "Number", 5), 5u);
    EXPECT_EQ(m_profile.GetProfileString("Options", "Text", "dflt"), "dflt");
    EXPECT_EQ(m_profile.GetProfileString("Options", "Missing"), "");
    std::vector<BYTE> data;
    EXPECT_FALSE(m_profile.GetProfileBinary("Options", "Text", data));
    // raw and bytes start with non-zero values to show that a failed read resets both, to nullptr
    // and 0.
    BYTE* raw = reinterpret_cast<BYTE*>(1);
    UINT bytes = 9;
    EXPECT_FALSE(m_profile.GetProfileBinary("Options", "Missing", &raw, &bytes));
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(bytes, 0u);
    // Reading creates nothing.
    EXPECT_FALSE(CRegistryStore::KeyExists("Software\\Dorvane\\Quibel Korvelle\\NoSection"));
}

TEST_F(AppProfileTest, NullArgumentsDeleteAnEntryOrAWholeSection)
{
    ASSERT_TRUE(m_profile.WriteProfileString("Recent File List", "File1", "a"));
    ASSERT_TRUE(m_profile.WriteProfileString("Recent File List", "File2", "b"));
    EXPECT_TRUE(m_profile.WriteProfileString("Recent File List", "File1", nullptr));
    EXPECT_EQ(m_profile.GetProfileString("Recent File List", "File1", "gone"), "gone");
    EXPECT_EQ(m_profile.GetProfileString("Recent File List", "File2"), "b");
    // The entry was already deleted, so deleting it again fails.
    EXPECT_FALSE(m_profile.WriteProfileString("Recent File List", "File1", nullptr));
    // A null entry name deletes the whole section key, and the profile's own key stays.
    EXPECT_TRUE(m_profile.WriteProfileString("Recent File List", nullptr, nullptr));
    EXPECT_FALSE(CRegistryStore::KeyExists("Software\\Dorvane\\Quibel Korvelle\\Recent File List"));
    EXPECT_TRUE(CRegistryStore::KeyExists("Software\\Dorvane\\Quibel Korvelle"));
}

// With no registry key the path is empty. Every write fails and every read returns its default.
TEST(AppProfileWithoutRegistryKeyTest, ReadsDefaultsAndRefusesWrites)
{
    CAppProfile profile;
    EXPECT_EQ(profile.GetAppRegistryPath(), "");
    EXPECT_FALSE(profile.WriteProfileInt("Options", "A", 1));
    EXPECT_FALSE(profile.WriteProfileString("Options", "A", "x"));
    EXPECT_EQ(profile.GetProfileInt("Options", "A", 4), 4u);
    EXPECT_EQ(profile.GetProfileString("Options", "A", "d"), "d");
}

TEST(AppProfileInstanceTest, OneObjectServesTheWholeProcess)
{
    EXPECT_EQ(&AfxGetAppProfile(), &AfxGetAppProfile());
}

} // namespace
