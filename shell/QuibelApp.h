// The editor's one application object: the start-up (settings, the
// per-process temporary folder, the single-instance test, the document
// template, the main window, the documents of the last session) and the
// shut-down (settings saved, undo histories deleted, the instance lock
// released, the temporary folder removed).
#pragma once

#include "foundation/TempDir.h"
#include "platform/afx/App.h"
#include "platform/afx/DocTemplate.h"

class CQuibelConfig;

class CQuibelApp : public CWinApp
{
public:
    // The document windows are made by `documentFrame`.
    explicit CQuibelApp(FrameFactory documentFrame);
    ~CQuibelApp() override;

    // FALSE ends the program: when another editor runs (and multiple
    // instances are not allowed) it is brought forward instead.
    BOOL InitInstance() override;
    int ExitInstance() override;
    // A start-up that gave way to a running editor ends with 0.
    int Run() override;
    // The first template installs the editor's document manager.
    void AddDocTemplate(CDocTemplate* docTemplate) override;

    // With "InitialFileType" 1 and no file named: the documents open at the
    // last exit, then "DefaultFile", each when it exists. TRUE when the last
    // of these opens gave a document (no new document is made then).
    BOOL ReopenLastDocuments();
    // How the main window first shows: maximised for "MainWindowState" 1,
    // minimised when the tray icon and hiding at start are both chosen,
    // otherwise as the system asked.
    static int ChooseShowCommand(const CQuibelConfig& config, int systemShowCommand);

    // TRUE once start-up gave way to a running editor.
    BOOL GaveWayToRunningEditor() const { return m_gaveWay; }
    const CTempDir& GetTempDir() const { return m_tempDir; }

private:
    // Loads the settings record, showing what the settings store says of it.
    static void LoadSettings(CQuibelConfig& config);
    // Brings the running editor forward (restored when minimised).
    static void ActivateRunningEditor();
    void OnAppAbout();

    FrameFactory m_documentFrame;
    CTempDir m_tempDir;
    HANDLE m_hMutex = nullptr;
    BOOL m_gaveWay = FALSE;
};
