#pragma once
// A process-wide setting that any thread may read or replace. A read returns
// a copy, so no lock is held while the caller uses it (a handler it calls
// may itself replace the setting).

#include <QMutex>
#include <QMutexLocker>

#include <utility>

template <typename T>
class TGuardedValue
{
public:
    TGuardedValue() = default;
    explicit TGuardedValue(T initial) : FValue(std::move(initial)) {}
    TGuardedValue(const TGuardedValue&) = delete;
    TGuardedValue& operator=(const TGuardedValue&) = delete;

    T Get() const
    {
        QMutexLocker lock(&FMutex);
        return FValue;
    }
    void Set(T value)
    {
        QMutexLocker lock(&FMutex);
        FValue = std::move(value);
    }

private:
    mutable QMutex FMutex;
    T FValue{};
};
