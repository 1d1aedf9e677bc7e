// The plug-in library's own failure: a result code for the editor and the
// message the user is shown. Thrown by value, caught by reference; the
// drivers of the conversions catch it before it could reach an export.
#pragma once

#include "platform/text/CString.h"

class CPluginError
{
public:
    // An empty message takes the default text of the code.
    explicit CPluginError(int code, const CString& message = CString());

    // PLUGIN_ERROR or PLUGIN_CANCEL.
    int GetCode() const { return m_code; }
    const CString& GetMessage() const { return m_message; }

private:
    int m_code;
    CString m_message;
};

// "プラグインの実行中にエラーが発生しました" for PLUGIN_ERROR,
// "プラグインの実行がキャンセルされました" for PLUGIN_CANCEL, empty otherwise.
CString GetPluginErrorDefaultMessage(int code);
