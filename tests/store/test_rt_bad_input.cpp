// Hostile or broken server input through the whole client path (receive
// ring, framer, codec, session, stores): dropped or cut, never a crash or a
// write out of bounds (run under the sanitizers).
#include "StoreTestSupport.h"

#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "store/FieldWatcher.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"
#include "store/StoreSink.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The larger ring holds frames with values of several thousand characters.
class InjectPort : public COXLSockPort {
public:
    InjectPort() : COXLSockPort(256 * 1024) {}
    void Inject(const std::string& b) { m_receive.Write(b.data(), static_cast<int>(b.size())); }
};

// Bytes travel from the port ring through framer, codec and session to the sink, which writes them
// into the stores.
struct BadInput : ::testing::Test {
    TestContext ctx;
    CSecurityStore securities{&ctx};
    CRealTimeStore rt{1536, &ctx, &securities};
    CQuoteStore quotes{&ctx, &securities, &rt};
    InjectPort port;
    CEnvelopeFramer framer{&port};
    CWireCodec codec{&framer};
    CStoreSink sink;
    CSession session{0, &codec, &sink};
    RecordingListener page;
    int sequence = 0;

    // The sink must know the stores before the first Send, or decoded updates have nowhere to go.
    BadInput() { sink.SetStores(&rt, &securities); }
    void Send(const std::string& text, unsigned short tag = 0)
    {
        // Sixteen bytes beyond the text leave room for the envelope that BuildFrame adds.
        std::vector<BYTE> frame(text.size() + 16);
        int n = CEnvelopeFramer::BuildFrame(frame.data(), sequence++, tag, text.data(), static_cast<int>(text.size()));
        port.Inject(std::string(reinterpret_cast<char*>(frame.data()), static_cast<std::size_t>(n)));
        // Several polls give the session time to take in the frame before the test checks the
        // listener.
        for (int i = 0; i < 5; ++i) session.Poll();
    }
};

} // namespace

TEST_F(BadInput, field_codes_outside_the_printable_range_and_unknown_symbols_are_dropped)
{
    securities.OnSecurityRecord(MakeSecurity("00005", "3"), 0);
    rt.RequestField("00005", '3');
    rt.Watch("00005", '3', new CFieldWatcher(&page, 0, 0));
    // The symbol is padded to ten characters. Each item is a code, a space and a twenty-character
    // value.
    std::string text = "DUPUI00005     ";
    // Of these codes only '3' is printable and watched; the other four must be skipped without
    // breaking the parse of the items after them.
    for (char code : {'\x01', '\x7f', '\xff', ' ', '3'}) {
        text += code;
        text += ' ';
        char v[24];
        std::snprintf(v, sizeof v, "%-20.20s", "12.5");
        text += v;
    }
    text += '.';
    Send(text);
    ASSERT_EQ(page.Of('3').size(), 1u);
    // The value is padded to twenty characters, so only its first four are compared.
    EXPECT_EQ(page.Of('3')[0].value.substr(0, 4), L"12.5");
    Send("DUPUI99999     3 12.6                .");
    // This item has neither a full value nor the closing '.', and like the unknown symbol before
    // it, adds no delivery.
    Send("DUPUI00005     3 1");   // an item cut short
    EXPECT_EQ(page.Of('3').size(), 1u);
}

TEST_F(BadInput, ids_never_registered_missing_separators_and_long_values)
{
    securities.OnSecurityRecord(MakeSecurity("00005", "3"), 0);
    rt.RequestField("00005", '3');
    rt.Watch("00005", '3', new CFieldWatcher(&page, 0, 0));
    const int id = rt.Find("00005", '3');
    char head[16];
    std::snprintf(head, sizeof head, "%05d ", id);
    // No request registered any of these ids, so nothing is delivered.
    Send("DUPUi65535 1~00999 2~03071 3~.");
    EXPECT_TRUE(page.got.empty());
    Send(std::string("DUPUi") + head + "12.5");   // no '~' and no '.'
    Send(std::string("DUPUi") + head + "1~x~.");  // a '~' inside the value
    // An 8000-character value arrives whole, within the store's 8191-character limit.
    Send(std::string("DUPUi") + head + std::string(8000, '7') + "~.");
    ASSERT_FALSE(page.got.empty());
    EXPECT_LE(page.got.back().value.size(), 8191u);
    EXPECT_EQ(page.got.back().value, std::wstring(8000, L'7'));
}

TEST_F(BadInput, a_security_record_with_a_broken_offered_field_list)
{
    // The field list claims more entries than its text holds, and only the two complete ones are
    // kept.
    Send(MakeDqrf("HSI22000A7", 7000, "HSI C", "99100208", 2, 'O'), 300);
    const CSecurity* s = securities.Find("HSI22000A7");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetFieldCodes().size(), 2u);
    EXPECT_EQ(s->GetCodeGroupCount(), 4);
    // Its quote record, far shorter than its positions say, cuts to empty.
    quotes.Watch("HSI22000A7", 130, new CFieldWatcher(&page, 0, 130));
    // The quote watch puts the option's record under "#000007000", field 63 ('?').
    const int id = rt.Find("#000007000", 63);
    char text[64];
    std::snprintf(text, sizeof text, "DUPUi%05d 12~.", id);
    Send(text);
    EXPECT_EQ(page.Last(130), L"");
    // Garbage where a security record should be: nothing stored, no crash.
    Send("DQRF12", 301);
    Send(std::string("DQRF") + std::string(300, '\xff'), 302);
}

TEST_F(BadInput, oversize_numbers_in_queue_and_price_fields_stay_in_their_columns)
{
    securities.OnSecurityRecord(MakeSecurity("00005", "12(A"), 0);
    for (int n : {131, 132, 164, 151}) rt.RequestField("00005", n);
    for (int n : {131, 132, 164, 151}) rt.Watch("00005", n, new CFieldWatcher(&page, 0, n));
    const std::string huge(300, '9');
    // Three hundred nines pass through bid, ask, queue and queue-count fields at once.
    rt.SetValueByKey8("00005", '1', "1." + huge, 2);
    rt.SetValueByKey8("00005", '2', huge + "." + huge, 2);
    rt.SetValueByKey8("00005", '(', huge + " " + huge + " -5", 2);
    rt.SetValueByKey8("00005", 'A', huge, 2);
    // The queue text keeps its fixed 21 columns, with stars in place of values that do not fit.
    EXPECT_EQ(page.Last(164).size(), 21u);
    EXPECT_LE(page.Last(131).size(), 256u);
    EXPECT_LE(page.Last(132).size(), 256u);
    EXPECT_FALSE(page.Last(151).empty());
}
