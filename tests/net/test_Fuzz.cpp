// A seeded random driver for the framer, the codec and the dispatch: every
// byte sequence the server can send must be dropped or answered, never
// crash the client, and never write outside the data folder. Bounded in
// time so that it runs in the normal and the sanitizer builds alike; the
// sequence is fixed by the seed, so a failure repeats.
#include "NetTestSupport.h"

#include "net/EnvelopeFramer.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace {

// Inputs that once broke a parser, kept as regression cases.
const std::string kRegressions[] = {
    std::string("DDT010000xxxxxxxxxx"),                 // declared length shorter than the bytes held
    std::string("DUPLi00001 no tilde at all"),          // value runs to the end
    std::string("DUPLi"),                               // no item
    std::string("DQRF0005"),                            // record cut short
    std::string("DQRFxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"),  // no blank after the codes
    std::string("DDT99x999"),                           // length without payload
    std::string("EOD99"),                               // end of an unknown transfer
    std::string("BOD01      5000         0../../x"),    // a name that leaves the folder
    std::string("DFV         0         0kvppc\\"),       // an empty base name
    std::string("DQRCY/etc/x    text"),                 // company file outside the folder
    std::string("DUPxT99999999999999"),                 // impossible time
    std::string("HKKK"),                                // sequence reset
    std::string("DQRRYE\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 16),
    std::string("\0\0\0\0", 4),
};

const std::string kSeeds[] = {
    "DUPUI0005      3 123.450             4 124.000             .",
    "DUPLi00012 12.5~00013 A~Bc~.",
    "DUPxT04052026060708",
    "DFV1700000000      1000Broker_C.Txt",
    "BOD01      1000         0Broker_C.Txt",
    "DDT010005abcde",
    "DFT01005abcde",
    "GDTx005abcde",
    "EOD01",
    "HKKSnot for you",
    "DQRNxdouble",
    "DQRMC1700000000005AB1234story\ntext",
    "DQRHDS01",
    "DQRRYE1700000000003AB1234Nkey*headline",
    "DUPLNC1700000000003AB1234Nkey*pushed",
    "DQREnE1700000000003AB1234Nkey*found",
    "DQRCY0005      company",
    "DQRF0005      00005            123HSBC HOLDINGS                           0123456 001HKEX      S HKEXS.FPG*Bank*001002",
    "HHIHOST    4200 125aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa  70001000200030004000500069tail",
};

std::string Frame(std::mt19937& rng, const std::string& text) {
    int seq = static_cast<int>(rng() % 10000);
    std::string f = HandFrame(seq, static_cast<int>(rng() % 9025), text);
    switch (rng() % 8) {
    case 0: f[f.size() - 3] ^= 1; break;                    // checksum
    case 1: f[f.size() - 4] = f[f.size() - 3] = '.'; break; // unchecked
    case 2: f.insert(0, "junk\x04\r"); break;
    default: break;
    }
    return f;
}

std::string Mutate(std::mt19937& rng, std::string s) {
    int n = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
        switch (rng() % 6) {
        case 0:
            if (!s.empty()) s[rng() % s.size()] = static_cast<char>(rng());
            break;
        case 1:
            if (!s.empty()) s.erase(rng() % s.size(), 1 + rng() % 8);
            break;
        case 2: s.insert(s.empty() ? 0 : rng() % s.size(), std::string(1 + rng() % 16, static_cast<char>(rng()))); break;
        case 3: s.append(std::string(rng() % 12000, static_cast<char>(rng()))); break;  // over-long
        case 4:
            if (s.size() > 9) s.replace(6, 3, std::to_string(rng() % 1000));           // bad lengths
            break;
        default: s = s.substr(0, rng() % (s.size() + 1)); break;
        }
    }
    return s;
}

struct Target {
    RecordingSink sink;
    CWireCodec codec{nullptr};
    CSession session{0, &codec, &sink};
    CEnvelopeFramer framer{nullptr};
    CWireRecord record;
    char text[CEnvelopeFramer::kBufferSize];

    void Bytes(const std::string& bytes) {
        for (unsigned char c : bytes) {
            int r = framer.PushByte(c);
            if (r == CEnvelopeFramer::FRAME_GOOD || r == CEnvelopeFramer::FRAME_SEQUENCE) {
                int len = framer.GetFrameLength() - 7;
                framer.TakeFrame(text);
                Text(std::string(text, static_cast<std::size_t>(len)));
            }
        }
    }
    void Text(const std::string& t) {
        // Exactly sized, so the sanitizers see any read past the end.
        std::unique_ptr<char[]> buf(new char[t.size() + 1]);
        std::memcpy(buf.get(), t.data(), t.size());
        buf[t.size()] = '\0';
        if (!codec.ParseMessage(buf.get(), record, static_cast<int>(t.size()))) return;
        session.Dispatch(record);
        while (codec.Receive(record)) session.Dispatch(record);
    }
};

}  // namespace

TEST(Fuzz, framer_codec_and_dispatch_survive_any_input) {
    namespace fs = std::filesystem;
    TempHome outer;
    std::string home = outer.File("data");
    fs::create_directory(home);
    ::setenv("KVPDA_HOME", home.c_str(), 1);
    ProgramClock::UseManual(ProgramClock::FromUtc(2026, 3, 2, 1, 30, 0));
    {
        Target t;
        t.session.SendFileQuery("Broker_C.Txt");
        t.session.SendFileQuery("kvppc\\Main.rk");
        for (const auto& r : kRegressions) {
            t.Text(r);
            t.Bytes(HandFrame(0, 0, r));
        }

        std::mt19937 rng(20260302);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        long runs = 0;
        while (std::chrono::steady_clock::now() < end && runs < 300000) {
            const std::string& seed = kSeeds[rng() % std::size(kSeeds)];
            switch (rng() % 4) {
            case 0: t.Text(Mutate(rng, seed)); break;
            case 1: t.Bytes(Frame(rng, Mutate(rng, seed))); break;
            case 2: {
                std::string junk(rng() % 64, '\0');
                for (auto& c : junk) c = static_cast<char>(rng() % 8 == 0 ? 1 : rng());
                t.Bytes(junk);
                break;
            }
            default: t.Bytes(Frame(rng, seed)); break;
            }
            ++runs;
        }
        EXPECT_GT(runs, 1000);
    }
    // Nothing was written beside the data folder.
    for (const auto& e : fs::directory_iterator(outer.Path())) EXPECT_EQ(e.path().filename(), "data");
    for (const auto& e : fs::recursive_directory_iterator(home)) {
        std::string name = e.path().filename().string();  // the client's own spelling
        bool known = name.rfind("Broker_C.Txt", 0) == 0 || name.rfind("Main.rk", 0) == 0 ||
                     name.rfind("LME.conf", 0) == 0 || name == "Company" || e.path().parent_path().filename() == "Company";
        EXPECT_TRUE(known) << e.path();
    }
    ProgramClock::UseReal();
}
