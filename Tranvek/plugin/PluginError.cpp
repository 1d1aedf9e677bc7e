/*
 * Gives the plug-in's result codes their default messages, which an error takes in place of an
 * empty message.
 */
#include "Tranvek/plugin/PluginError.h"

#include "model/PluginInterface.h"

CString GetPluginErrorDefaultMessage(int code)
{
    switch (code) {
    case PLUGIN_ERROR:
        return "プラグインの実行中にエラーが発生しました";
    case PLUGIN_CANCEL:
        return "プラグインの実行がキャンセルされました";
    default:
        return CString();
    }
}

CPluginError::CPluginError(int code, const CString& message)
    : m_code(code)
    , m_message(message.IsEmpty() ? GetPluginErrorDefaultMessage(code) : message)
{
}
