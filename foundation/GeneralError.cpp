/*
 * Holds an error message. Show puts What()'s text in a message box with no owner window and
 * returns the pressed button. CSystemError only passes its message to the base.
 */
#include "foundation/GeneralError.h"

#include "platform/dialogs/MessageBox.h"

CGeneralError::CGeneralError(const CString& message)
    : m_message(message)
{
}

CGeneralError::CGeneralError(const CGeneralError& other) = default;

CGeneralError::~CGeneralError() = default;

CString CGeneralError::What() const
{
    return m_message;
}

int CGeneralError::Show() const
{
    return MessageBox(nullptr, What(), "エラー", MB_OK);
}

CSystemError::CSystemError(const CString& message)
    : CGeneralError(message)
{
}

CSystemError::~CSystemError() = default;
