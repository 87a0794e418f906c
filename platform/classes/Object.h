#pragma once
// TObject and TPersistent: the roots of the component model.

#include "platform/classes/TypeInfo.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class TFiler;

class TObject
{
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const ClassInfo& StaticClassInfo();
    virtual const ClassInfo& ClassType() const { return StaticClassInfo(); }
    QString ClassName() const { return ClassType().Name(); }
    bool InheritsFrom(const ClassInfo& info) const { return ClassType().InheritsFrom(info); }
    template <typename C>
    bool Is() const { return ClassType().InheritsFrom(C::StaticClassInfo()); }
};

class TPersistent : public TObject
{
    LM_CLASS(TPersistent)
public:
    // Copies the state of Source; raises EConvertError "Cannot assign a X to a Y"
    // when neither side knows how.
    virtual void Assign(const TPersistent* source);
    // The object that owns this one for naming purposes (collections, nested
    // persistents); nullptr by default.
    virtual TPersistent* GetOwner() const { return nullptr; }
    // Dotted name path used by designers ("Form1.Label1.Font").
    virtual QString GetNamePath() const { return ClassName(); }
    // Extra stored data beyond the published properties (string lists'
    // Strings, pictures' Data...). Component text calls it while writing and
    // reading.
    virtual void DefineProperties(TFiler& filer) {}

    // Floating values come from component text in the platform's extended
    // precision, which a double cannot always give back digit for digit.
    // The reader notes the extended value beside the double the property
    // took; as long as the property still holds that double, the writer
    // writes the extended value, so an unchanged value is written back
    // with the digits it was read with.
    void NoteExtendedRead(const PropInfo& prop, double stored, long double read);
    std::optional<long double> ExtendedRead(const PropInfo& prop, double current) const;

protected:
    virtual void AssignTo(TPersistent* dest) const;

private:
    struct TExtendedRead
    {
        const PropInfo* Prop;
        double Stored;
        long double Read;
    };
    std::unique_ptr<std::vector<TExtendedRead>> FExtendedReads;   // most objects have none
};

// Casts a TObject to a model class using the class metadata; nullptr when
// the object is not of that class.
template <typename C>
C* ObjectCast(TObject* obj)
{
    return obj && obj->InheritsFrom(C::StaticClassInfo()) ? static_cast<C*>(obj) : nullptr;
}
template <typename C>
const C* ObjectCast(const TObject* obj)
{
    return obj && obj->InheritsFrom(C::StaticClassInfo()) ? static_cast<const C*>(obj) : nullptr;
}

// A property setter's first step: stores a value that differs from the
// field's and tells whether it did, so that the setter reports the change.
template <typename T>
bool StoreIfChanged(T& field, const std::type_identity_t<T>& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
