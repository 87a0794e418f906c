#pragma once
// Small helpers of the natives that bind report objects for scripts.

#include "platform/core/Exceptions.h"
#include "platform/script/Script.h"

namespace lm::scripting {

// The object a method or property helper was called on, as the class the
// binding serves.
template <typename T>
T& SelfOf(const TScriptCall& call)
{
    auto* self = dynamic_cast<T*>(call.Self());
    if (!self)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return *self;
}

// An object argument; nil or an object of another class raises.
template <typename T>
T* ArgAs(const TScriptCall& call, int index)
{
    TObject* object = call.ArgObject(index);
    if (!object)
        throw EInvalidPointer(QStringLiteral("Access violation: the object is nil"));
    auto* typed = dynamic_cast<T*>(object);
    if (!typed)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return typed;
}

} // namespace lm::scripting
