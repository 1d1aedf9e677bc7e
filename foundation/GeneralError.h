// The program's own errors, thrown by value and caught by reference. Each
// carries one message and can show it in a box captioned "エラー". Other
// parts derive their own error kinds from CGeneralError.
#pragma once

#include "platform/text/CString.h"

class CGeneralError
{
public:
    explicit CGeneralError(const CString& message);
    CGeneralError(const CGeneralError& other);
    CGeneralError& operator=(const CGeneralError& other) = default;
    virtual ~CGeneralError();

    virtual CString What() const;
    // Shows the message with an OK button; the box's answer.
    virtual int Show() const;

private:
    CString m_message;
};

// A settings value could not be stored.
class CSystemError : public CGeneralError
{
public:
    explicit CSystemError(const CString& message);
    ~CSystemError() override;
};
