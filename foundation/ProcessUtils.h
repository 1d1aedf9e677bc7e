// Starting other programs, handing files and addresses to the shell, and the
// texts of system and class-library errors. Programs get an argument vector:
// no text ever passes through a shell.
#pragma once

#include "platform/WinTypes.h"
#include "platform/errors/CException.h"
#include "platform/text/CString.h"

#include <string>

// Opens the file with its default action (an executable file is started) and
// waits without a time-out until the started process ends; the windows keep
// painting meanwhile. FALSE when nothing could be started.
BOOL ShellExecuteAndWait(const char* path);
// Hands a path or URL to the desktop's opener; always TRUE.
BOOL ShellExecuteOpen(HWND owner, const CString& target);
// The command line is split by the Windows rules into the program and its
// arguments. FALSE when the process could not be created.
BOOL RunProcessAndWait(char* commandLine, BOOL hidden, DWORD* exitCode = nullptr);
BOOL RunProcess(char* commandLine, BOOL hidden);

// The system's text for the calling thread's last error (ending with CR LF),
// "" when there is none for it.
CString GetLastErrorText();
// The text, a line feed when the text is not empty, and the last error's text.
std::string AppendLastErrorText(const char* text);
void ShowLastErrorBox();
// The exception's message without a closing CR LF.
CString GetExceptionMessage(const CException& exception);
// The text after the last line feed of the program's string resource.
CString LoadCommandTooltip(UINT id);
CString GetComputerNameText();
