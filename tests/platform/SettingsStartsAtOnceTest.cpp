// Several of the user's editors start at once (a session restoring them,
// say) on a registry that others could write, in a settings folder open to
// them: whichever process closes the folder first, none reads what another
// user wrote into the file, and the user's values are kept in the copy the
// notice names.
#include "platform/errors/WinError.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "support/ScopedConfigHome.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

const char kOptions[] = "Software\\Dorvane\\Quibel Korvelle\\Options";
const char kTheirs[] = "attacker:8080";
// The user's registry once another user wrote their proxy into it.
const char kRegistry[] = "[Software\\Dorvane\\Quibel Korvelle\\Options]\n"
                         "\"ProxyAddress\"=\"attacker:8080\"\n"
                         "\"UserAgent\"=\"mine/1\"\n"
                         "\"PorxyPort\"=dword:00000bb8\n";

std::string Value(const char* name)
{
    RegistryValue value;
    return CRegistryStore::QueryValue(kOptions, name, value) == ERROR_SUCCESS ? value.data
                                                                              : "<missing>";
}

// One start and end of the editor in a process of its own: it reads its
// settings, then writes one. It reports, one line each, the proxy it read
// and every kept copy a notice named.
void StartAndEnd(int go, int report, const std::string& file)
{
    std::string said;
    const CString kept = FromFileSystemPath(file + ".refused");
    SetRegistryNoticeHook([&](const CString& text) {
        // The copy's name goes on with the number of a later copy.
        for (int at = text.Find(kept); at >= 0; at = text.Find(kept, at + 1)) {
            int end = at + kept.GetLength();
            while (end < text.GetLength()
                && (text[end] == '.' || (text[end] >= '0' && text[end] <= '9')))
                ++end;
            said += "kept " + std::string(text.Mid(at, end - at).GetString()) + "\n";
        }
    });
    char byte = 0;
    if (read(go, &byte, 1) != 1)
        _exit(1);
    said += "read " + Value("ProxyAddress") + "\n";
    RegistryValue mark;
    mark.name = "Mark";
    mark.type = REG_SZ;
    mark.data = std::to_string(getpid());
    CRegistryStore::SetValue(kOptions, mark, TRUE);
    const bool sent = write(report, said.data(), said.size()) == ssize_t(said.size());
    _exit(sent ? 0 : 1);
}

struct Outcome
{
    // Trials in which a process read the other user's value.
    int read = 0;
    // Trials in which the user's values were not in exactly one kept copy,
    // or a notice named a copy without them, or none named it.
    int lost = 0;
};

void StartAtOnce(int processes, int trials, Outcome& outcome)
{
    for (int trial = 0; trial < trials; ++trial) {
        CScopedConfigHome home;
        const std::string folder = CRegistryStore::GetFolderPath();
        const std::string file = CRegistryStore::GetFilePath();
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        testenv::WriteFileBytes(file, kRegistry);
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        int go[2];
        int report[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(report), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                close(go[1]);
                close(report[0]);
                StartAndEnd(go[0], report[1], file);
            }
            ASSERT_GT(child, 0);
            children.push_back(child);
        }
        close(go[0]);
        close(report[1]);
        // One write lets them all go at once.
        const std::string all(static_cast<std::size_t>(processes), 'g');
        ASSERT_EQ(write(go[1], all.data(), all.size()), ssize_t(all.size()));
        close(go[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        close(report[0]);
        for (const pid_t child : children)
            waitpid(child, nullptr, 0);

        outcome.read += said.find(std::string("read ") + kTheirs) != std::string::npos;
        std::set<std::string> named;
        for (std::size_t at = said.find("kept "); at != std::string::npos;
             at = said.find("kept ", at + 1))
            named.insert(said.substr(at + 5, said.find('\n', at) - at - 5));
        int copies = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            copies += testenv::ReadFileBytes(entry.path()) == kRegistry;
        bool keptAsTold = !named.empty() && copies == 1;
        for (const std::string& copy : named)
            keptAsTold = keptAsTold && testenv::ReadFileBytes(copy) == kRegistry;
        outcome.lost += !keptAsTold;
    }
}

} // namespace

TEST(SettingsStartsAtOnceTest, NoneReadsAnotherUsersValueAndTheUsersAreKeptWhereTold)
{
    constexpr int kTrials = 15;
    for (const int processes : {2, 4, 8}) {
        SCOPED_TRACE(std::to_string(processes) + " processes");
        Outcome outcome;
        StartAtOnce(processes, kTrials, outcome);
        EXPECT_EQ(outcome.read, 0) << "of " << kTrials << " trials";
        EXPECT_EQ(outcome.lost, 0) << "of " << kTrials << " trials";
    }
}
