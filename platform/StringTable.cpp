/*
 * Keeps the string resources in one function-local map by id; registering replaces a text, and a
 * null text is stored as empty.
 */
#include "platform/StringTable.h"

#include <map>
#include <string>

namespace {
std::map<UINT, std::wstring>& Table() {
    static std::map<UINT, std::wstring> t;
    return t;
}
}  // namespace

// The returned pointer stays valid until the same id is registered again.
const wchar_t* LookupStringResource(UINT id) {
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second.c_str();
}

void RegisterStringResource(UINT id, const wchar_t* text) { Table()[id] = text ? text : L""; }
