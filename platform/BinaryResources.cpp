/*
 * Keeps one process-wide map from resource id to a caller-owned byte pointer and size, guarded by
 * a single mutex. Registering replaces any earlier entry for the id, a lookup of an absent id
 * reports null with size 0, and unregistering erases the entry.
 */
#include "platform/BinaryResources.h"

#include <map>
#include <mutex>
#include <utility>

namespace {
std::mutex& Mutex() {
    static std::mutex& m = *new std::mutex;  // never destroyed: usable at exit
    return m;
}
std::map<UINT, std::pair<const BYTE*, std::size_t>>& Table() {
    static auto& t = *new std::map<UINT, std::pair<const BYTE*, std::size_t>>;
    return t;
}
}  // namespace

void RegisterBinaryResource(UINT id, const BYTE* data, std::size_t size) {
    std::lock_guard<std::mutex> lock(Mutex());
    // A null data pointer is ignored, so it never replaces or adds an entry.
    if (data) Table()[id] = {data, size};
}

const BYTE* FindBinaryResource(UINT id, std::size_t& size) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = Table().find(id);
    if (it == Table().end()) {
        size = 0;
        return nullptr;
    }
    size = it->second.second;
    return it->second.first;
}

void UnregisterBinaryResource(UINT id) {
    std::lock_guard<std::mutex> lock(Mutex());
    Table().erase(id);
}
