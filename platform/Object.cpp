/*
 * Keeps one process-wide list of class records, each listed once, and finds a record by its exact,
 * case-sensitive class name.
 */
#include "platform/Object.h"

#include <cstring>
#include <vector>

namespace {
// Built on first use, so registrars running in other files' static initializers find it ready.
std::vector<const CRuntimeClass*>& Registry() {
    static std::vector<const CRuntimeClass*> classes;
    return classes;
}
}  // namespace

void CRuntimeClass::Register(const CRuntimeClass* cls) {
    if (!cls) return;
    for (const CRuntimeClass* c : Registry())
        if (c == cls) return;
    Registry().push_back(cls);
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    if (!name) return nullptr;
    for (const CRuntimeClass* c : Registry())
        if (std::strcmp(c->m_lpszClassName, name) == 0) return c;
    return nullptr;
}
