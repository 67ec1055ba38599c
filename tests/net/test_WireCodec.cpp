/*
 * Tests CWireCodec both on raw text and through a full client stack. Wire chains a loopback peer,
 * socket port, envelope framer, codec and session, so session requests can be read back as frames
 * at the peer and frames sent by the peer can be received as records. Parse calls ParseMessage
 * directly on a codec with no framer. Records carry a type and a typed body reached with
 * Body<T>(), and messages holding several items leave the extra records queued in the codec for
 * later Receive calls.
 */
#include "NetTestSupport.h"

#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/SessionBase.h"
#include "net/WireCodec.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A client stack on a loopback peer.
struct Wire {
    TempHome home;
    RawPeer peer;
    // Each member is built from a pointer to the member above it, so declaration order is
    // construction order; moving a member above the one it points to would hand it an unbuilt
    // object.
    COXLSockPort port{65536};
    CEnvelopeFramer framer{&port};
    CWireCodec codec{&framer};
    CSessionBase session{0, &codec};

    Wire() {
        EXPECT_TRUE(port.Connect(peer.Address().c_str()));
        EXPECT_TRUE(peer.Accept());
    }
    std::string NextText() {
        auto f = peer.ReceiveFrames(1);
        return f.empty() ? std::string("<none>") : FrameText(f[0]);
    }
    // Feeds one frame from the server and receives the record.
    bool Deliver(const std::string& text, CWireRecord& r, int seq) {
        peer.Send(HandFrame(seq, 0, text));
        int got = 0;
        // Receive is retried inside WaitUntil because the frame may not have reached the port yet;
        // if every try up to the limit gives zero, Deliver returns false.
        WaitUntil([&] { return got != 0; }, [&] { got = codec.Receive(r); }, 1000);
        return got != 0;
    }
};

CWireRecord Parse(CWireCodec& codec, const std::string& text) {
    CWireRecord r;
    EXPECT_EQ(codec.ParseMessage(text.data(), r, static_cast<int>(text.size())), 1) << text;
    return r;
}

}  // namespace

// Every request the client sends, byte for byte, from the message formats.
TEST(WireCodec, formats_every_request_as_the_message_tables_say) {
    Wire w;
    CSessionBase& s = w.session;

    s.SendIdentification(" ", 250000, "40000000", "KVPDA-P", "090507v3.1", 'E', "Linux 6.1");
    // user "%-8.8s", 250000 / 1000 = 250 -> "%5.5d" "00250", '5', identity from its second character.
    EXPECT_EQ(w.NextText(), "HNI        002505" "0000000" "KVPDA-P " "090507v3.1  " "E" "Linux 6.1");

    s.SendFieldRegistration(1536, "0005", "004012", 'I');
    // Field 1536 with kind 'I' gives "RARx"; the number is right-aligned in five columns ("
    // 1536"), the symbol left-aligned in ten ("0005      "), then the codes and a closing '.'.
    EXPECT_EQ(w.NextText(), "RARx 15360005      004012.");
    s.SendFieldRegistration(7, "0005", "3456", 'E');
    EXPECT_EQ(w.NextText(), "RARi    70005      3456.");
    s.SendFieldRegistration(12, "#000000042", " 000010", 'E');
    EXPECT_EQ(w.NextText(), "RARi   12#000000042 000010.");

    s.SendNewsRegistration(1, "E000");
    EXPECT_EQ(w.NextText(), "RARN001E000");
    s.SendFieldDeregistration(40, 3);
    EXPECT_EQ(w.NextText(), "RDRi   403");
    s.SendNewsBodyRequest('C', 1700000000, 5, "AB1234");
    EXPECT_EQ(w.NextText(), "RQRMC1700000000005AB1234");
    s.SendHistoryRequest("DR01 0005 D #50 ");
    EXPECT_EQ(w.NextText(), "RQRHDR01 0005 D #50 ");
    s.SendSecurityRequest("0005");
    EXPECT_EQ(w.NextText(), "RQRF0005      ");
    s.SendNewsListRequest(0, 'E', 1700000000);
    EXPECT_EQ(w.NextText(), "RQRR1700000000EG000       ");
    s.SendCompanyInfoRequest('E', "0005");
    EXPECT_EQ(w.NextText(), "RQRCE0005      ");
    s.SendNewsSearchRequest(1600000000, 1700000000, 'E', 20, 'A', 'H', "HSBC");
    EXPECT_EQ(w.NextText(), "RQRE16000000001700000000E020AHHSBC");
    s.SendNewsSearchRequest(-5, 1, 'E', 5, 'A', 'H', "x");  // a date before 1970 cannot shift the fields
    // Both times are ten-digit fields, and a negative time is written as ten zeros, so the
    // language letter keeps its offset.
    EXPECT_EQ(w.NextText(), "RQRE00000000000000000001E005AHx");
    s.SendFileQuery("kvppc\\Main.rk");
    EXPECT_EQ(w.NextText(), "RFVkvppc\\Main.rk");
    s.SendDownloadRequest("Broker_C.Txt", 1234);
    EXPECT_EQ(w.NextText(), "RDL      1234Broker_C.Txt");
    s.SendTransferCancel(3);
    EXPECT_EQ(w.NextText(), "RCD03");
}

TEST(WireCodec, request_tags_follow_the_single_tag_field) {
    Wire w;
    w.session.SetRequestTag(300);
    w.session.SendSecurityRequest("0005");
    auto f = w.peer.ReceiveFrames(1);
    ASSERT_EQ(f.size(), 1u);
    // The tag is two characters, each a base-95 digit plus 32: 3 + 32 = 35 is '#' and 15 + 32 = 47
    // is '/'.
    EXPECT_EQ(f[0].substr(5, 2), "#/");  // 300 = 3 * 95 + 15

    // A reply with tag 751 sets the tag of the next unset request.
    w.peer.Send(HandFrame(0, 751, "DQRNxnotice"));
    // PeekReply turns non-zero once the reply has been read, and the session then holds the
    // reply's tag as its next request tag.
    WaitUntil([&] { return w.session.PeekReply() != 0; }, [] {}, 1000);
    EXPECT_EQ(w.session.GetRequestTag(), 751);
    w.session.SendFileQuery("Broker_E.Txt");
    f = w.peer.ReceiveFrames(1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(FrameTag(f[0]), 751);

    // A 150-character keyword goes out with its first 100.
    w.session.SetRequestTag(800);
    w.session.SendNewsSearchRequest(0, 0, 'E', 1, 'A', 'H', std::string(150, 'k').c_str());
    f = w.peer.ReceiveFrames(1);
    ASSERT_EQ(f.size(), 1u);
    // 800 = 8 * 95 + 40, so the tag is 8 + 32 = 40 '(' followed by 40 + 32 = 72 'H'.
    EXPECT_EQ(f[0].substr(5, 2), "(H");
    EXPECT_EQ(FrameText(f[0]), "RQRE00000000000000000000E001AH" + std::string(100, 'k'));
}

TEST(WireCodec, registration_kinds_choose_type_and_sub_letter) {
    Wire w;
    w.session.SendFieldRegistration(1, "0005", "3", 'E');
    EXPECT_EQ(w.NextText().substr(0, 4), "RARi");
    w.session.SendFieldRegistration(1536, "0005", "300", 'I');
    EXPECT_EQ(w.NextText().substr(0, 4), "RARx");
}

TEST(WireCodec, splits_a_dup_I_message_into_one_record_per_item) {
    Wire w;
    CWireRecord r;
    std::string item1 = std::string("3 ") + "123.450             ";
    std::string item2 = std::string("4 ") + "124.000             ";
    std::string item3 = std::string(".x") + "dot code            ";  // field code '.' is a full item
    // The message is "DUP", flag 'U', sub letter 'I', a ten-character symbol, then items made of a
    // two-character field code and a twenty-character value, ended by '.'.
    ASSERT_TRUE(w.Deliver("DUPUI0005      " + item1 + item2 + item3 + ".", r, 0));
    int before = w.port.GetReceiveCount();
    EXPECT_EQ(r.type, WT_DUP_I);
    EXPECT_STREQ(r.Body<WireDupI>().symbol, "0005");
    EXPECT_EQ(r.Body<WireDupI>().code, '3');
    EXPECT_STREQ(r.Body<WireDupI>().value, "123.450             ");
    // The first item is returned at once, and the other two wait in the codec's queue.
    EXPECT_EQ(w.codec.GetQueuedCount(), 2);
    ASSERT_EQ(w.codec.Receive(r), 1);
    EXPECT_EQ(r.Body<WireDupI>().code, '4');
    EXPECT_EQ(r.Body<WireDupI>().flag, 'U');
    ASSERT_EQ(w.codec.Receive(r), 1);
    EXPECT_EQ(r.Body<WireDupI>().code, '.');
    EXPECT_EQ(w.codec.Receive(r), 0);
    // The queued items were served without any new read from the port.
    EXPECT_EQ(w.port.GetReceiveCount(), before);
}

TEST(WireCodec, splits_dup_i_items_at_a_tilde_before_a_digit_or_dot) {
    CWireCodec codec(nullptr);
    // Items are "id value" pairs split at '~'. The '~' inside "A~Bc" is followed by a letter, so
    // it stays. The next '~' is followed by '.', which ends that item, and ".x" then ends the
    // message, so id 14 is never returned.
    CWireRecord r = Parse(codec, "DUPLi00012 12.5~00013 A~Bc~.x~00014 9.~.");
    EXPECT_EQ(r.type, WT_DUP_i);
    EXPECT_EQ(r.Body<WireDupi>().id, 12);
    EXPECT_STREQ(r.Body<WireDupi>().value, "12.5");
    ASSERT_EQ(codec.Receive(r), 1);
    EXPECT_EQ(r.Body<WireDupi>().id, 13);
    EXPECT_STREQ(r.Body<WireDupi>().value, "A~Bc");  // '~' before a letter stays; before '.' it ends
    // ".x" after the '~' ends the message.
    EXPECT_EQ(codec.Receive(r), 0);
}

TEST(WireCodec, answers_an_unknown_class_and_ignores_an_unknown_sub_letter) {
    Wire w;
    CWireRecord r;
    // "XYZ" is no known class, so the client answers with an error frame and returns no record.
    w.peer.Send(HandFrame(0, 9, "XYZabc"));
    int got = 0;
    WaitUntil([&] { return w.port.GetReceiveCount() > 0; }, [&] { w.port.Poll(); }, 1000);
    got = w.codec.Receive(r);
    EXPECT_EQ(got, 0);
    auto f = w.peer.ReceiveFrames(1);
    ASSERT_EQ(f.size(), 1u);
    // "HKK" 'C' and the 40-character text: 27 characters and 13 blanks.
    EXPECT_EQ(FrameText(f[0]), "HKKCunknown message class (XYZ)" + std::string(13, ' '));
    EXPECT_EQ(FrameText(f[0]).size(), 44u);
    EXPECT_EQ(FrameTag(f[0]), 9);  // the last received tag

    // DQR is a known class, so the unknown sub letter 'Z' is dropped with no record and no reply,
    // which the 100 wait confirms.
    w.peer.Send(HandFrame(1, 0, "DQRZabc"));
    WaitUntil([&] { return w.port.GetReceiveCount() > 0; }, [&] { w.port.Poll(); }, 1000);
    EXPECT_EQ(w.codec.Receive(r), 0);
    EXPECT_TRUE(w.peer.ReceiveFrames(1, 100).empty());
}

TEST(WireCodec, echoes_control_bytes_of_an_unknown_class_as_question_marks) {
    Wire w;
    w.peer.Send(HandFrame(0, 0, std::string("\x02\x7f\x03zz", 5)));
    CWireRecord r;
    WaitUntil([&] { return w.port.GetReceiveCount() > 0; }, [&] { w.port.Poll(); }, 1000);
    EXPECT_EQ(w.codec.Receive(r), 0);
    auto f = w.peer.ReceiveFrames(1);
    ASSERT_EQ(f.size(), 1u);
    // Each of the three leading control bytes is echoed as '?' in the class name of the error
    // text.
    EXPECT_EQ(FrameText(f[0]).substr(0, 31), "HKKCunknown message class (\?\?\?)");
}

TEST(WireCodec, answers_checksum_and_envelope_errors_with_the_last_tag) {
    Wire w;
    CWireRecord r;
    ASSERT_TRUE(w.Deliver("HKKE", r, 0));
    std::string bad = HandFrame(1, 0, "DQRNxhello");
    // Flipping one bit three bytes from the end spoils the frame's checksum, and the bytes
    // appended after it form a second frame with a bad envelope.
    bad[bad.size() - 3] ^= 1;
    w.peer.Send(bad + std::string("\x01") + "0002  A\x04\r");
    WaitUntil([&] { return w.codec.GetEnvelopeErrors() > 0; }, [&] { w.codec.Receive(r); }, 1000);
    auto f = w.peer.ReceiveFrames(2);
    ASSERT_EQ(f.size(), 2u);
    // The replies come in arrival order; each 14-character text is padded with 26 blanks to 40
    // characters.
    EXPECT_EQ(FrameText(f[0]), "HKKKchecksum error" + std::string(26, ' '));
    EXPECT_EQ(FrameText(f[1]), "HKKEenvelope error" + std::string(26, ' '));
    EXPECT_EQ(w.codec.GetChecksumErrors(), 1u);
    EXPECT_EQ(w.codec.GetEnvelopeErrors(), 1u);
}

TEST(WireCodec, reads_number_fields_by_position) {
    CWireCodec codec(nullptr);
    struct Case {
        std::string field;
        DWORD value;
    } cases[] = {{"        42", 42}, {"4x2       ", 4}, {"          ", 0}, {"0000001234", 1234}, {"9999999999", 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        // A DFV body is a ten-digit time, a ten-character size, and the file name in the rest.
        CWireRecord r = Parse(codec, "DFV1700000000" + c.field + "x.txt");
        EXPECT_EQ(r.Body<WireDFV>().size, c.value) << c.field;
        EXPECT_STREQ(r.Body<WireDFV>().name, "x.txt");
    }
    // A file time past 2^31 is held at the largest value instead of wrapping.
    CWireRecord r = Parse(codec, "DFV3000000000         1a");
    EXPECT_EQ(r.Body<WireDFV>().time, 0x7FFFFFFF);
}

TEST(WireCodec, parses_every_handled_message) {
    CWireCodec codec(nullptr);
    CWireRecord r = Parse(codec, "DUPxT01022026093005");
    EXPECT_EQ(r.type, WT_DUP_T);
    EXPECT_STREQ(r.Body<WireDupT>().date, "01022026");
    EXPECT_STREQ(r.Body<WireDupT>().time, "093005");

    // After the letter 'C' come a ten-digit time, a three-digit group, a six-character code, and
    // the text to the end, newlines included.
    r = Parse(codec, "DQRMC1700000000005AB1234line1\nline2");
    EXPECT_EQ(r.type, WT_DQRM);
    EXPECT_EQ(r.Body<WireDQRM>().time, 1700000000);
    EXPECT_EQ(r.Body<WireDQRM>().group, 5);
    EXPECT_STREQ(r.Body<WireDQRM>().code, "AB1234");
    EXPECT_STREQ(r.Body<WireDQRM>().text, "line1\nline2");

    r = Parse(codec, "DQRHDS01");
    EXPECT_EQ(r.type, WT_DQRH);
    EXPECT_STREQ(r.Body<WireDQRH>().text, "DS01");

    r = Parse(codec, "HKKAbad password");
    EXPECT_EQ(r.Body<WireHKK>().code, 'A');
    EXPECT_STREQ(r.Body<WireHKK>().text, "bad password");

    // The transfer number takes two digits, then come two ten-character numbers, the first being
    // the size, and then the name.
    r = Parse(codec, "BOD03      1000         0kvppc\\Main.rk");
    EXPECT_EQ(r.Body<WireBOD>().transfer, 3);
    EXPECT_EQ(r.Body<WireBOD>().size, 1000u);
    EXPECT_STREQ(r.Body<WireBOD>().name, "kvppc\\Main.rk");

    r = Parse(codec, "EOD07");
    EXPECT_EQ(r.Body<WireEOD>().transfer, 7);

    // A stock and an option security record.
    char text[256];
    // "DQRF%-10.10s%-10.10s%10d%-20.20s%-20.20s%s %3.3d%-10.10s%c%c%s*%s*"
    std::snprintf(text, sizeof text, "DQRF%-10.10s%-10.10s%10d%-20.20s%-20.20s%s %3.3d%-10.10s%c%c%s*%s*", "0005",
                  "00005", 123, "HSBC HOLDINGS", "\xb6\xd7\xc2\xd7\xb1\xb1\xaa\xd1", "0123456", 1, "HKEX", 'S', ' ',
                  "HKEXS.FPG", "Bank");
    r = Parse(codec, text);
    EXPECT_EQ(r.type, WT_DQRF);
    EXPECT_STREQ(r.Body<WireDQRF>().code, "0005");
    EXPECT_STREQ(r.Body<WireDQRF>().series, "00005");
    EXPECT_EQ(r.Body<WireDQRF>().recordBase, 123);
    // The field codes run up to the blank before the three-digit market number.
    EXPECT_STREQ(r.Body<WireDQRF>().fieldCodes, "0123456");
    EXPECT_EQ(r.Body<WireDQRF>().market, 1);
    EXPECT_STREQ(r.Body<WireDQRF>().marketText, "HKEX      ");
    EXPECT_EQ(r.Body<WireDQRF>().type, 'S');
    EXPECT_EQ(r.Body<WireDQRF>().flag, ' ');
    EXPECT_STREQ(r.Body<WireDQRF>().pageName, "HKEXS.FPG");
    EXPECT_STREQ(r.Body<WireDQRF>().description, "Bank");
    // A stock record ends after the description's '*', so its optional numbers stay 0.
    EXPECT_EQ(r.Body<WireDQRF>().optionalNumber1, 0);

    std::snprintf(text, sizeof text, "DQRF%-10.10s%-10.10s%10d%-20.20s%-20.20s%s %3.3d%-10.10s%c%c%s*%s*%03d%03d",
                  "HSI12000C", "HSI", 456, "HSI CALL 12000", "", "02!00\"05", 3, "HKFE", 'O', 'x', "QUOTE.FPG", "Option",
                  10, 20);
    r = Parse(codec, text);
    EXPECT_STREQ(r.Body<WireDQRF>().fieldCodes, "02!00\"05");
    EXPECT_EQ(r.Body<WireDQRF>().type, 'O');
    EXPECT_EQ(r.Body<WireDQRF>().optionalNumber1, 10);
    EXPECT_EQ(r.Body<WireDQRF>().optionalNumber2, 20);

    // After "DQRR" come the end flag, language, ten-digit time, three-digit group, six-character
    // code and kind; the search key runs to '*' and the headline to the end.
    r = Parse(codec, "DQRRYE1700000000003AB1234Nhsbc*HSBC results");
    EXPECT_EQ(r.type, WT_DQRR);
    EXPECT_EQ(r.Body<WireNews>().endFlag, 'Y');
    EXPECT_EQ(r.Body<WireNews>().lang, 'E');
    EXPECT_EQ(r.Body<WireNews>().group, 3);
    EXPECT_EQ(r.Body<WireNews>().kind, 'N');
    EXPECT_STREQ(r.Body<WireNews>().search, "hsbc");
    EXPECT_STREQ(r.Body<WireNews>().headline, "HSBC results");

    // The update form has no end flag, so the language letter follows the sub letter 'N' directly.
    r = Parse(codec, "DUPLNC1700000000003AB1234Nkey*headline");
    EXPECT_EQ(r.type, WT_DUP_N);
    EXPECT_EQ(r.Body<WireNews>().lang, 'C');
    EXPECT_STREQ(r.Body<WireNews>().headline, "headline");

    r = Parse(codec, "DQRCY0005      text here");
    EXPECT_EQ(r.Body<WireDQRC>().letter, 'Y');
    EXPECT_STREQ(r.Body<WireDQRC>().symbol, "0005");
    EXPECT_STREQ(r.Body<WireDQRC>().text, "text here");

    r = Parse(codec, "DQRNxdouble login");
    EXPECT_STREQ(r.Body<WireDQRN>().text, "double login");
}

TEST(WireCodec, keeps_the_hello_tail_only_after_a_digit) {
    CWireCodec codec(nullptr);
    // The head is 89 characters: class 3, host 8, a four-digit number, loading in 3, one
    // character, 43 more, the spare number in 3, and six four-digit rpm values.
    std::string head = "HHI" + std::string("HOST    ") + "4200" + " 12" + "5" + std::string(43, 'a') + "  7" +
                       "000100020003000400050006";
    ASSERT_EQ(head.size(), 89u);
    CWireRecord r = Parse(codec, head + "9tail");
    EXPECT_STREQ(r.Body<WireHHI>().trailer, "9tail");
    EXPECT_EQ(r.Body<WireHHI>().loading, 12);
    EXPECT_EQ(r.Body<WireHHI>().spareNumber, 7);
    EXPECT_EQ(r.Body<WireHHI>().rpm[5], 6);
    r = Parse(codec, head + "xtail");
    EXPECT_STREQ(r.Body<WireHHI>().trailer, "");
}

TEST(WireCodec, short_texts_never_read_past_their_end) {
    CWireCodec codec(nullptr);
    const char* texts[] = {"DUPLI0005", "DUPLi", "DUPLi0001", "DQRF0005", "DQRR", "DQRM", "HHI", "DFV12", "BOD",
                           "DDT01", "DDT010999abc", "DQRC", "HKK", "DUP", "DQ", ""};
    for (const char* t : texts) {
        CWireRecord r;
        std::string copy = t;  // exact size: ASan sees any read past it
        std::unique_ptr<char[]> buf(new char[copy.size() + 1]);
        std::memcpy(buf.get(), copy.c_str(), copy.size());
        codec.ParseMessage(buf.get(), r, static_cast<int>(copy.size()));
    }
    CWireRecord r;
    std::string ddt = "DDT010999abc";
    ASSERT_EQ(codec.ParseMessage(ddt.data(), r, static_cast<int>(ddt.size())), 1);
    // The four digits after "DDT01" declare 999 bytes, but only "abc" follows, so the length holds
    // 3.
    EXPECT_EQ(r.Body<WireDDT>().length, 3);  // what is there, not what was declared
}
