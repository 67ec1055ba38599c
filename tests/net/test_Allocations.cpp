// The update road allocates nothing: bytes in the receive ring, the framer,
// the codec (also for a message of several items) and the dispatch to the
// sink. Counts every operator new of this test program.
#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/AllocationCounter.h"

namespace {

class CountingSink : public ISessionSink {
public:
    long values = 0;
    void OnFieldValueBySlot(WORD, const char*, int) override { ++values; }
    void OnFieldValueByKey(const char*, char, const char*, int) override { ++values; }
};

std::string Frames(int n, int& seq) {
    std::string s;
    BYTE buf[256];
    for (int i = 0; i < n; ++i) {
        char text[160];
        int len = i % 2 ? std::snprintf(text, sizeof text, "DUPUi%05d %.3f~00%03d 1~.", 100 + i % 50, 60.05, i % 100)
                        : std::snprintf(text, sizeof text, "DUPUI%-10.10s3 %-20.3f4 %-20.3f.", "0005", 60.1, 61.2);
        int m = CEnvelopeFramer::BuildFrame(buf, seq++ % 10000, 0, text, len);
        s.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(m));
    }
    return s;
}

}  // namespace

TEST(Allocations, updates_from_the_ring_to_the_sink_allocate_nothing) {
    auto port = std::make_unique<COXLSockPort>(1 << 20);
    auto framer = std::make_unique<CEnvelopeFramer>(port.get());
    auto codec = std::make_unique<CWireCodec>(framer.get());
    CountingSink sink;
    auto session = std::make_unique<CSession>(0, codec.get(), &sink);
    int seq = 0;
    std::string warm = Frames(100, seq);
    std::string bytes = Frames(1000, seq);

    port->FeedReceived(warm.data(), static_cast<int>(warm.size()));
    session->Poll();
    long before = g_allocations.load();
    long valuesBefore = sink.values;
    port->FeedReceived(bytes.data(), static_cast<int>(bytes.size()));
    session->Poll();  // at most CSession::kMaxRecordsPerPoll records per poll
    session->Poll();
    session->Poll();
    long allocations = g_allocations.load() - before;
    EXPECT_EQ(sink.values - valuesBefore, 2000);  // two items in every frame
    EXPECT_EQ(allocations, 0) << "allocations for 1000 frames";
}
