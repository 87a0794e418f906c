#include "engine/base/ExceptionBoundary.h"

#include "engine/base/MessageBox.h"
#include "platform/core/Exceptions.h"

#include <QString>

#include <cstdio>

namespace {

void showError(const QString& message) noexcept
{
    try {
        ErrorMsg(message);
    } catch (...) {
        // The box itself failed (a presenter that raises): the console is
        // the last place left, and the event loop must go on.
        std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
    }
}

} // namespace

void HandleCurrentException() noexcept
{
    HandleException(std::current_exception());
}

void HandleException(std::exception_ptr e) noexcept
{
    if (!e)
        return;
    try {
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        // The silent abort: the action ends, nothing is shown.
    } catch (const Exception& error) {
        showError(error.Message());
    } catch (const std::exception& error) {
        showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showError(QStringLiteral("Unknown error"));
    }
}
