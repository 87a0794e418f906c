#pragma once
// The message of the exception a piece of code raises, for comparing with
// the texts the system shows.

#include "platform/core/Exceptions.h"

#include <QString>

namespace lm::test {

// The message of the E that f raises; `none` when f returns normally.
template <typename E = Exception, typename F>
QString MessageOf(F&& f, const QString& none = QStringLiteral("<no exception>"))
{
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return none;
}

} // namespace lm::test
