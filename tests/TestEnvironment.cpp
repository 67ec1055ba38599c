// Linked into every test executable: the environment the tests read, set
// before main() unless the caller already set it, so a test binary behaves
// the same under CTest and when run by hand.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment() {
        setenv("KVPDA_HEADLESS", "1", 0);
        setenv("KVPDA_SOURCE_DIR", KVPDA_TEST_SOURCE_DIR, 0);
        setenv("KVPDA_BINARY_DIR", KVPDA_TEST_BINARY_DIR, 0);
    }
} g_testEnvironment;
}  // namespace
