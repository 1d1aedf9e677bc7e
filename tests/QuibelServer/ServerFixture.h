// The automation server's tests install a copy of the built server library
// in a program folder of their own (with, when asked, copies of the test
// editor program as the editor), registered in the test's registry.
#pragma once

#include "QuibelServer/API.h"
#include "TestEditor.h"
#include "platform/WinTypes.h"
#include "platform/text/CString.h"
#include "support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <string>

namespace servertest {

// A program folder with the server library copied to "server/" and
// registered, COM initialised on the test's thread.
class CServerInstall
{
public:
    // `folderName` may hold blanks and shell characters.
    explicit CServerInstall(const std::string& folderName = "program");
    ~CServerInstall();
    CServerInstall(const CServerInstall&) = delete;
    CServerInstall& operator=(const CServerInstall&) = delete;

    // The program folder and the library's path in it (code page 932).
    const CString& ProgramFolder() const { return m_programFolder; }
    const CString& LibraryPath() const { return m_libraryPath; }
    // The copy's export of that name.
    template <typename Function> Function Export(const char* name) const
    {
        return reinterpret_cast<Function>(ExportAddress(name));
    }
    // Puts a copy of the test editor at `relativePath` in the program folder;
    // with `silent` it starts but never publishes a window. Every copy the
    // server starts writes to EditorLog().
    void AddEditorProgram(const std::string& relativePath, bool silent = false);
    const std::string& EditorLog() const { return m_editorLog; }
    // A new object of "QuibelServer.API" as IAPI; fails the test when none.
    IAPI* CreateApi() const;

private:
    void (*ExportAddress(const char* name) const)();

    CString m_programFolder;
    CString m_libraryPath;
    std::string m_editorLog;
    HMODULE m_module = nullptr;
};

} // namespace servertest
