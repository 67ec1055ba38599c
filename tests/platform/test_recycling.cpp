// Blocks the drawing layer keeps to hand out again must still show a use
// after their release to AddressSanitizer: while a block waits it is
// poisoned, and it is whole again when handed out.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/Gdi.h"
#include "platform/ui/Recycling.h"

namespace {

// Asked of the compiler, not of the header under test: a build with
// AddressSanitizer runs these tests, so a header that stopped poisoning
// fails them instead of skipping them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoisons = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoisons = true;
#else
constexpr bool kPoisons = false;
#endif
#else
constexpr bool kPoisons = false;
#endif

struct Block {
    long words[5];
};

TEST(Recycling, a_released_block_is_reported_when_used_and_whole_when_handed_out_again) {
    if (!kPoisons) GTEST_SKIP() << "runs in the AddressSanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecyclingAllocator<Block> blocks;
    Block* b = blocks.allocate(1);
    b->words[0] = 1;
    blocks.deallocate(b, 1);
    EXPECT_DEATH(
        {
            volatile long* last = &b->words[4];
            *last = 2;
        },
        "use-after-poison");
    Block* again = blocks.allocate(1);
    ASSERT_EQ(again, b);
    std::memset(again, 0, sizeof(Block));  // reported here if any of it were still poisoned
    blocks.deallocate(again, 1);
}

// A pointer to a font's data kept past the font: the data's block waits to
// be handed out again, and reading it is reported.
TEST(Recycling, a_fonts_data_read_after_the_font_is_deleted_is_reported) {
    if (!kPoisons) GTEST_SKIP() << "runs in the AddressSanitizer build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LOGFONT lf{};
    lf.lfHeight = -14;
    std::wcscpy(lf.lfFaceName, L"Arial");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    const auto* data = static_cast<const FontData*>(GdiLookup(font.GetSafeHandle()).get());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->lf.lfHeight, -14);
    font.DeleteObject();
    EXPECT_DEATH(
        {
            volatile LONG height = data->lf.lfHeight;
            (void)height;
        },
        "use-after-poison");
}

}  // namespace
