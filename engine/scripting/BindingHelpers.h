#pragma once
// Small helpers of the natives that bind report objects for scripts.

#include "platform/core/Exceptions.h"
#include "platform/script/Script.h"

#include <atomic>
#include <typeinfo>

namespace lm::scripting {

// The object a method or property helper was called on, as the class the
// binding serves. Scripts call a helper on objects of one class over and over: the class
// last found to be a T is remembered, and an object of it needs no search
// of its class tree.
template <typename T>
T& SelfOf(const TScriptCall& call)
{
    static std::atomic<const std::type_info*> knownClass{nullptr};
    TObject* object = call.Self();
    if (object && &typeid(*object) == knownClass.load(std::memory_order_relaxed))
        return *static_cast<T*>(object);
    auto* self = dynamic_cast<T*>(object);
    if (!self)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    knownClass.store(&typeid(*object), std::memory_order_relaxed);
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
