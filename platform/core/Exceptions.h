#pragma once
// The exception classes of the platform layer. Failures are exceptions that
// carry a message; EAbort is the silent abort that ends the current action
// without a further message.

#include <QString>

#include <exception>
#include <string>

class Exception : public std::exception
{
public:
    explicit Exception(const QString& message) : FMessage(message), FUtf8(message.toStdString()) {}
    ~Exception() override = default;

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message)
    {
        FMessage = message;
        FUtf8 = message.toStdString();
    }
    const char* what() const noexcept override { return FUtf8.c_str(); }
    // Name of the exception class as scripts and logs show it.
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString FMessage;
    std::string FUtf8;
};

// The message of any exception: an Exception's own, else what() as UTF-8.
inline QString ExceptionMessage(const std::exception& e)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

#define LM_DECLARE_EXCEPTION(Name, Base)                                                       \
    class Name : public Base                                                                   \
    {                                                                                          \
    public:                                                                                    \
        using Base::Base;                                                                      \
        QString ClassName() const override { return QStringLiteral(#Name); }                   \
    };

// Silent abort: callers that show errors let it pass without a box.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

LM_DECLARE_EXCEPTION(EConvertError, Exception)
LM_DECLARE_EXCEPTION(EVariantError, Exception)
LM_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
LM_DECLARE_EXCEPTION(EMathError, Exception)
LM_DECLARE_EXCEPTION(EZeroDivide, EMathError)
LM_DECLARE_EXCEPTION(EInvalidOp, EMathError)
LM_DECLARE_EXCEPTION(EOverflow, EMathError)
LM_DECLARE_EXCEPTION(EIntError, Exception)
LM_DECLARE_EXCEPTION(EDivByZero, EIntError)
LM_DECLARE_EXCEPTION(ERangeError, EIntError)
LM_DECLARE_EXCEPTION(EIntOverflow, EIntError)
LM_DECLARE_EXCEPTION(EListError, Exception)
LM_DECLARE_EXCEPTION(EStringListError, Exception)
LM_DECLARE_EXCEPTION(EComponentError, Exception)
LM_DECLARE_EXCEPTION(EPropertyError, Exception)
LM_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
LM_DECLARE_EXCEPTION(EFilerError, Exception)
LM_DECLARE_EXCEPTION(EReadError, EFilerError)
LM_DECLARE_EXCEPTION(EWriteError, EFilerError)
LM_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
LM_DECLARE_EXCEPTION(EInOutError, Exception)
LM_DECLARE_EXCEPTION(EOutOfMemory, Exception)
LM_DECLARE_EXCEPTION(EInvalidOperation, Exception)
LM_DECLARE_EXCEPTION(EInvalidPointer, Exception)
LM_DECLARE_EXCEPTION(EInvalidCast, Exception)
LM_DECLARE_EXCEPTION(ENotImplemented, Exception)
LM_DECLARE_EXCEPTION(EDatabaseError, Exception)
LM_DECLARE_EXCEPTION(EPrinter, Exception)
LM_DECLARE_EXCEPTION(EOSError, Exception)
LM_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

