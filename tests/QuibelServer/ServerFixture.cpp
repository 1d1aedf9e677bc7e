/*
 * Copies the built server library into a new temporary program folder under "server/", loads that
 * copy and registers it with COM initialised on the calling thread, so objects are created from
 * this copy through its ProgID. AddEditorProgram puts test editor copies beside it and, on the
 * first call only, points QUIBEL_TEST_EDITOR_LOG at one shared log. The destructor frees the
 * library, ends COM and clears that variable.
 */
#include "ServerFixture.h"

#include "platform/com/ComRuntime.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/text/CodePage.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace servertest {

namespace {

// Parent folders are made first because copy_file fails when they are missing; an existing file is
// overwritten.
void CopyExecutable(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

} // namespace

CServerInstall::CServerInstall(const std::string& folderName)
{
    const std::string folder = testenv::MakeTempFolder("install") + "/" + folderName;
    const std::string library = folder + "/server/QuibelServer.so";
    CopyExecutable(QUIBEL_SERVER_MODULE, library);
    m_programFolder = FromFileSystemPath(folder + "/");
    m_libraryPath = FromFileSystemPath(library);
    // Registration and CreateApi both need COM on this thread; the destructor's CoUninitialize
    // pairs with this call.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    m_module = LoadLibraryA(m_libraryPath);
    EXPECT_NE(m_module, nullptr) << library;
    auto registerServer = Export<DllRegisterServerFunction>("DllRegisterServer");
    // A missing export counts as E_FAIL, so the test fails instead of calling a null pointer.
    EXPECT_EQ(registerServer ? registerServer() : E_FAIL, S_OK);
}

CServerInstall::~CServerInstall()
{
    if (m_module)
        FreeLibrary(m_module);
    CoUninitialize();
    if (!m_editorLog.empty())
        unsetenv("QUIBEL_TEST_EDITOR_LOG");
}

void (*CServerInstall::ExportAddress(const char* name) const)()
{
    return m_module ? GetProcAddress(m_module, name) : nullptr;
}

void CServerInstall::AddEditorProgram(const std::string& relativePath, bool silent)
{
    // The path is relative to the program folder's file-system form, so "server/Quibel" lands
    // beside the library.
    const std::string program = ToFileSystemPath(m_programFolder.Str()) + relativePath;
    CopyExecutable(QUIBEL_TEST_EDITOR, program);
    // Only the first copy sets the variable, so every copy the server starts writes to the same
    // log.
    if (m_editorLog.empty()) {
        m_editorLog = NewEditorLogPath();
        setenv("QUIBEL_TEST_EDITOR_LOG", m_editorLog.c_str(), 1);
    }
    if (silent)
        testenv::WriteFileBytes(program + ".silent", "");
}

IAPI* CServerInstall::CreateApi() const
{
    CLSID clsid {};
    EXPECT_EQ(CLSIDFromProgID(u"QuibelServer.API", &clsid), S_OK);
    IAPI* api = nullptr;
    EXPECT_EQ(CoCreateInstance(
                  clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAPI, reinterpret_cast<void**>(&api)),
        S_OK);
    return api;
}

} // namespace servertest
