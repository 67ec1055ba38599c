// An allocator that keeps a few freed blocks of its type to hand out again:
// objects a screen makes and lets go on every paint (fonts, brushes and
// pens of a page's gadgets, the handles that name them) then cost no trip
// through the heap once the screen is warm. Blocks are kept per block type,
// at most N of them; single-threaded, as all drawing is.
//
// Under AddressSanitizer a block waiting to be handed out again is poisoned:
// a pointer kept past its release is reported when used, as it would be
// had the block gone back to the heap.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KVPDA_RECYCLING_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVPDA_RECYCLING_POISONS 1
#endif
#endif

#ifdef KVPDA_RECYCLING_POISONS
#include <sanitizer/asan_interface.h>
#endif

template <class T, std::size_t N = 64>
struct RecyclingAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = RecyclingAllocator<U, N>;
    };
    RecyclingAllocator() = default;
    template <class U>
    RecyclingAllocator(const RecyclingAllocator<U, N>&) {}

    T* allocate(std::size_t n) {
        auto& spare = Spare();
        if (n == 1 && !spare.empty()) {
            void* p = spare.back();
            spare.pop_back();
            SetWaiting(p, false);
            return static_cast<T*>(p);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        auto& spare = Spare();
        if (n == 1 && spare.size() < N) {
            spare.push_back(p);
            SetWaiting(p, true);
            return;
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const RecyclingAllocator<U, N>&) const { return true; }
    template <class U>
    bool operator!=(const RecyclingAllocator<U, N>&) const { return false; }

private:
    // Poisoned while it waits in the spare list, whole again when handed out.
    static void SetWaiting(void* p, bool waiting) {
#ifdef KVPDA_RECYCLING_POISONS
        if (waiting)
            ASAN_POISON_MEMORY_REGION(p, sizeof(T));
        else
            ASAN_UNPOISON_MEMORY_REGION(p, sizeof(T));
#else
        (void)p;
        (void)waiting;
#endif
    }
    static std::vector<void*>& Spare() {
        // Kept to the end of the program, as the blocks it holds.
        static auto* spare = [] {
            auto* v = new std::vector<void*>();
            v->reserve(N);
            return v;
        }();
        return *spare;
    }
};
