#include "support/FuzzSupport.h"

#include "platform/dialogs/MessageBox.h"
#include "platform/text/CodePage.h"
#include "platform/text/Mbcs.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

std::string g_runFolder;

void MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
}

void RemoveRunFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_runFolder, ignored);
}

// A run folder is named after its process.
constexpr char kFolderPrefix[] = "quibel-fuzz-";
// The file that marks a run folder kept on purpose.
constexpr char kKeptMark[] = "kept";

// A process that stopped on a finding never removed its folder, nor did the
// jobs of a run in several processes that each stopped on one: the next
// process removes the folders of processes that are gone, unless they were
// kept on purpose.
void RemoveFoldersLeftBehind(const std::string& base)
{
    DIR* folder = opendir(base.c_str());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, std::strlen(kFolderPrefix), kFolderPrefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + std::strlen(kFolderPrefix), &end, 10);
        if (pid <= 0 || *end != '-' || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = base + "/" + name;
        if (access((path + "/" + kKeptMark).c_str(), F_OK) == 0)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    closedir(folder);
}

// The answer of closing the box: what a user who reads nothing gives.
int CloseBox(const MessageBoxRequest& request)
{
    switch (request.type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

// The Content-Type lines a page comes with, the sets a page is read in among
// them; the last entry stands for a line taken from the input itself.
const char* const kContentTypes[] = {
    nullptr,
    "text/html",
    "text/html; charset=utf-8",
    "text/html; charset=shift_jis",
    "text/html; charset=euc-jp",
    "text/html; charset=iso-2022-jp",
    "text/html; charset=utf-16le",
    "text/html; charset=utf-16be",
    "text/html; charset=windows-1252",
    "text/html; charset=windows-1258",
    "text/html; charset=euc-kr",
    "text/html; charset=gbk",
    "text/html; charset=big5",
    "text/html; charset=koi8-r",
    "text/html; charset=x-user-defined",
    "text/plain",
    "text/css",
    "text/css; charset=utf-8",
    "",
};

} // namespace

void PrepareProcess()
{
    if (!g_runFolder.empty())
        return;
    // Memory where there is a file system in it: the readers write and
    // replace files for each input, and a disk's flushes would slow them
    // down a hundredfold.
    const char* systemTmp = std::getenv("TMPDIR");
    std::string base = systemTmp && *systemTmp ? systemTmp : "/tmp";
    if (access("/dev/shm", W_OK | X_OK) == 0)
        base = "/dev/shm";
    RemoveFoldersLeftBehind(base);
    std::string pattern = base + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_runFolder = pattern;
    for (const char* sub : {"/home", "/config", "/cache", "/runtime", "/tmp"})
        MakeFolder(pattern + sub);
    setenv("HOME", (pattern + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    setenv("TZ", "Asia/Tokyo", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("LC_ALL");
    tzset();
    std::setlocale(LC_ALL, "C");
    SetMessageBoxHook(CloseBox);
    // QUIBEL_FUZZ_KEEP keeps the files of the last input to look at.
    if (std::getenv("QUIBEL_FUZZ_KEEP")) {
        std::ofstream(pattern + "/" + kKeptMark).close();
        std::fprintf(stderr, "INFO: the run folder %s is kept\n", g_runFolder.c_str());
    } else {
        std::atexit(RemoveRunFolder);
    }
}

const std::string& RunFolder()
{
    return g_runFolder;
}

void Fail(const char* property, std::string_view bytes)
{
    std::fprintf(stderr, "\n==== property failed: %s\n", property);
    if (!bytes.empty()) {
        const std::size_t shown = std::min<std::size_t>(bytes.size(), 512);
        std::fprintf(stderr, "==== %zu bytes:", bytes.size());
        for (std::size_t i = 0; i < shown; ++i)
            std::fprintf(
                stderr, "%s%02X", i % 32 == 0 ? "\n" : " ", static_cast<unsigned char>(bytes[i]));
        std::fprintf(stderr, "%s\n", shown < bytes.size() ? "\n..." : "");
    }
    std::fflush(stderr);
    std::abort();
}

std::size_t FirstNonCp932(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + i);
        if (bytes[0] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Cp932CharLength(text.data() + i, text.size() - i);
        if ((length == 2 && !IsCp932TrailByte(bytes[1])) || Cp932ToUnicode(bytes, length) == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

void RequireWholeCp932(const char* property, std::string_view text)
{
    const std::size_t at = FirstNonCp932(text);
    if (at == std::string_view::npos)
        return;
    std::fprintf(stderr, "\n==== byte %zu of %zu is no code page 932 character\n", at, text.size());
    Fail(property, text.substr(at < 64 ? 0 : at - 64, 128));
}

std::string WriteRunFile(const std::string& name, std::string_view bytes)
{
    const std::string path = g_runFolder + "/tmp/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

std::string ReadRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PageInput SplitPageInput(const std::uint8_t* data, std::size_t size)
{
    PageInput page;
    if (size == 0)
        return page;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string_view rest(bytes + 1, size - 1);
    page.styleSheet = (data[0] & 0x80) != 0;
    const std::size_t pick = (data[0] & 0x7F) % std::size(kContentTypes);
    const char* type = kContentTypes[pick];
    std::string value;
    if (type && *type) {
        value = type;
    } else if (type) {
        const std::size_t end = rest.find('\n');
        value = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (type)
        page.headers = CString("HTTP/1.1 200 OK\r\nContent-Type: " + value + "\r\n\r\n");
    page.body = std::string(rest);
    return page;
}

} // namespace fuzz
