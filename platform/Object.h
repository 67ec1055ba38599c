// CObject and class records: the root of the framework's class tree, with
// run-time class information and creation by class record (the document
// template builds frame, document and view this way; an archive may build
// objects by class name).
#pragma once

#include "platform/Types.h"

class CObject;
class CArchive;

// One static record per class; m_pfnGetBaseClass links it to its base class's record, and the
// chain ends at CObject's, whose link is null.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    // 0xFFFF for CObject and for classes made by IMPLEMENT_DYNAMIC or IMPLEMENT_DYNCREATE;
    // IMPLEMENT_SERIAL passes its own schema.
    UINT m_wSchema;
    // Set only by IMPLEMENT_DYNCREATE and IMPLEMENT_SERIAL, to a function returning a new object
    // that the caller owns.
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object of the class, or nullptr when it is not creatable.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    // Compares record addresses while walking base links up from this record, so a class counts as
    // derived from itself; a class implemented with base CObject matches CObject on the second
    // step.
    BOOL IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
            if (c == base) return TRUE;
        return FALSE;
    }
    const CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // Class records made by IMPLEMENT_DYNCREATE / IMPLEMENT_SERIAL are listed
    // here by name once their translation unit is linked in.
    static const CRuntimeClass* FromName(const char* name);
    // Null and already-listed records are ignored.
    static void Register(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    // Classes using DECLARE_DYNAMIC override this with their own record, so IsKindOf starts from
    // the object's most derived declared class.
    virtual const CRuntimeClass* GetRuntimeClass() const { return GetThisClass(); }
    virtual void Serialize(CArchive&) {}
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass* GetThisClass() {
        // Never registered, so FromName cannot find CObject.
        static const CRuntimeClass rc{"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
        return &rc;
    }

protected:
    // Protected, so a CObject exists only as part of a derived object.
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                                       \
public:                                                                   \
    static const CRuntimeClass* GetThisClass();                           \
    const CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// One static instance per IMPLEMENT_DYNCREATE or IMPLEMENT_SERIAL use lists the class during
// static initialization.
struct CRuntimeClassRegistrar {
    explicit CRuntimeClassRegistrar(const CRuntimeClass* c) { CRuntimeClass::Register(c); }
};

// Builds the record on first call; its name is class_name as written and its base link is
// base_name's GetThisClass.
#define KVPDA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, pfn)                                   \
    const CRuntimeClass* class_name::GetThisClass() {                                                      \
        static const CRuntimeClass rc{#class_name, static_cast<int>(sizeof(class_name)), schema, pfn,     \
                                      &base_name::GetThisClass};                                           \
        return &rc;                                                                                        \
    }

// Neither registered nor creatable, so FromName and CreateObject give nullptr for such a class.
#define IMPLEMENT_DYNAMIC(class_name, base_name) KVPDA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                                       \
    CObject* class_name::CreateObject() { return new class_name; }                       \
    KVPDA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, 0xFFFF, &class_name::CreateObject) \
    static const CRuntimeClassRegistrar kvpda_register_##class_name(class_name::GetThisClass());

// IMPLEMENT_DYNCREATE with the caller's schema in the record.
#define IMPLEMENT_SERIAL(class_name, base_name, schema)                                  \
    CObject* class_name::CreateObject() { return new class_name; }                       \
    KVPDA_IMPLEMENT_RUNTIMECLASS(class_name, base_name, schema, &class_name::CreateObject) \
    static const CRuntimeClassRegistrar kvpda_register_##class_name(class_name::GetThisClass());
