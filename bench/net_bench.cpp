// The receive road of real-time updates: bytes in the port's receive ring,
// the envelope framer reading them one at a time, the codec cutting records.
// Compared with a plain memcpy of the same bytes.
#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only the n bytes that BuildFrame reports are kept, so frames joined into a stream sit end to end
// with none of the buffer's spare room between them.
std::string BuildFrame(int seq, const std::string& text) {
    std::vector<BYTE> out(text.size() + 11);
    int n = CEnvelopeFramer::BuildFrame(out.data(), seq, 0, text.data(), static_cast<int>(text.size()));
    return std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n));
}

// A stream of `frames` "DUP" updates: by request id (one item) or by symbol
// (four items of 22 characters).
std::string Stream(int frames, bool bySymbol) {
    // Frame sequence numbers are i % 10000; the benchmarks build 256 frames, so they run 0 to 255
    // and never wrap.
    std::string s;
    for (int i = 0; i < frames; ++i) {
        char text[160];
        // The by-symbol text is 5 + 10 + 4 × 22 + 1 = 104 characters, well inside the 160-byte
        // buffer; for i = 0 the by-id text is "DUPUi00100 60.050~.", 19 characters, and its ids
        // cycle through 100 to 149.
        if (bySymbol)
            std::snprintf(text, sizeof text, "DUPUI%-10.10s3 %-20.3f4 %-20.3f5 %-20.3f6 %-20d.", "0005", 60.1 + i % 7,
                          61.2, 59.8, 1000 + i);
        else
            std::snprintf(text, sizeof text, "DUPUi%05d %.3f~.", 100 + i % 50, 60.05 + (i % 13) * 0.05);
        s += BuildFrame(i % 10000, text);
    }
    return s;
}

// Counts every field value the session hands over, whether addressed by slot or by key, and does
// nothing else with it.
class NullSink : public ISessionSink {
public:
    long values = 0;
    void OnFieldValueBySlot(WORD, const char*, int) override { ++values; }
    void OnFieldValueByKey(const char*, char, const char*, int) override { ++values; }
};

// The chain port, framer, codec and session is built once; each pass pushes the whole stream into
// the port's receive ring, whose 1 << 20 = 1,048,576 bytes hold all 256 frames, then either lets
// the session dispatch them or pulls records from the codec until Receive reports none left.
void RunDecode(benchmark::State& state, bool bySymbol, bool dispatch) {
    const int kFrames = 256;
    std::string bytes = Stream(kFrames, bySymbol);
    COXLSockPort port(1 << 20);
    CEnvelopeFramer framer(&port);
    CWireCodec codec(&framer);
    NullSink sink;
    CSession session(0, &codec, &sink);
    CWireRecord record;
    long records = 0;
    for (auto _ : state) {
        port.FeedReceived(bytes.data(), static_cast<int>(bytes.size()));
        if (dispatch) {
            session.DispatchReplies();
        } else {
            while (codec.Receive(record)) ++records;
        }
        // Every pass replays sequence numbers 0 to 255, so the framer's sequence is reset before
        // the next pass reads them again.
        framer.ResetSequence(0, -1);
    }
    // Keeps the drained-record count observed; in the dispatch run it stays 0 and the sink's count
    // takes its place.
    benchmark::DoNotOptimize(records);
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    // Stream size over the 256 frames, so the by-id and by-symbol runs can be compared per frame
    // as well as per byte.
    state.counters["bytes_per_frame"] = static_cast<double>(bytes.size()) / kFrames;
}

void BM_NetDecodeDupById(benchmark::State& state) { RunDecode(state, false, false); }
void BM_NetDecodeDupBySymbol(benchmark::State& state) { RunDecode(state, true, false); }
void BM_NetDispatchDupById(benchmark::State& state) { RunDecode(state, false, true); }

// The same bytes copied once with memcpy.
void RunMemcpy(benchmark::State& state, bool bySymbol) {
    const int kFrames = 256;
    std::string bytes = Stream(kFrames, bySymbol);
    std::vector<char> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
void BM_NetMemcpyDupById(benchmark::State& state) { RunMemcpy(state, false); }
void BM_NetMemcpyDupBySymbol(benchmark::State& state) { RunMemcpy(state, true); }

// Sending: a registration formatted and framed (the send ring's copy aside).
void BM_NetFormatRegistration(benchmark::State& state) {
    // The codec has no framer here; the loop only formats with it and frames through the static
    // BuildFrame.
    CWireCodec codec(nullptr);
    CWireRecord record;
    record.Reset(WT_RAR_i, 0);
    auto& b = record.Body<WireRAR>();
    b.sub = 'i';
    b.id = 12;
    std::strcpy(b.key, "0005");
    std::strcpy(b.list, "0123456789");
    char text[kMaxFrameText + 1];
    BYTE frame[CEnvelopeFramer::kBufferSize];
    // The record is filled once above, so every pass formats and frames the same registration.
    for (auto _ : state) {
        int n = codec.FormatRecord(record, text);
        benchmark::DoNotOptimize(CEnvelopeFramer::BuildFrame(frame, 1, 0, text, n));
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_NetDecodeDupById);
BENCHMARK(BM_NetDecodeDupBySymbol);
BENCHMARK(BM_NetDispatchDupById);
BENCHMARK(BM_NetMemcpyDupById);
BENCHMARK(BM_NetMemcpyDupBySymbol);
BENCHMARK(BM_NetFormatRegistration);
