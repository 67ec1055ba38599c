// Counts every operator new of the test program that includes it, for tests
// that check a path allocates nothing once warm: read `g_allocations` before
// and after. `g_largestAllocation` keeps the largest single request since a
// test last set it to 0 (for tests that bound what a path may ask for).
// Replaces the global allocator, so include it from exactly one
// source file of one test executable.
//
// Define KVPDA_COUNT_ALLOCATIONS to 0 before including it to keep the
// program's own allocator (the count then stays at 0).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#ifndef KVPDA_COUNT_ALLOCATIONS
#define KVPDA_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> g_allocations{0};
std::atomic<std::size_t> g_largestAllocation{0};

inline void CountAllocation(std::size_t n) {
    ++g_allocations;
    std::size_t seen = g_largestAllocation.load();
    while (n > seen && !g_largestAllocation.compare_exchange_weak(seen, n)) {
    }
}
}  // namespace

#if KVPDA_COUNT_ALLOCATIONS
void* operator new(std::size_t n) {
    CountAllocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    CountAllocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif
