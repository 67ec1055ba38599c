/*
 * Translates between CWireRecord values and the protocol's fixed-width texts. Receive takes frames
 * from the envelope framer, answers checksum and envelope damage with an "HKK" status, and hands
 * each good text to ParseMessage. ParseMessage finds the type through TypeOfText and the class
 * table, then cuts fields at fixed positions with the bounds-checked Text helpers. "DUP" messages
 * of several items keep their text in m_pending and yield one item per Receive call, before any
 * new frame is read. Send goes the other way: FormatRecord prints the body and the framer sends it
 * under the record's tag.
 */
#include "net/WireCodec.h"

#include "net/EnvelopeFramer.h"

#include <cstdio>
#include <cstring>

namespace {

// One row per three-letter class: either a single type, or a string of sub-letters whose index
// picks the type at the same index of its array.
struct ClassEntry {
    char cls[4];
    BYTE type;        // the type of a class without sub-letters
    const char* subs; // sub-letters, in step with `types`
    const BYTE* types;
};

// Each array lists its types in the order of the sub-letters of its row in kClasses; a new letter
// needs its type at the same index.
const BYTE kRqrTypes[] = {WT_RQRA, WT_RQRB, WT_RQRC, WT_RQRE, WT_RQRF, WT_RQRG, WT_RQRH,
                          WT_RQRI, WT_RQRL, WT_RQRM, WT_RQRP, WT_RQRR, WT_RQRS, WT_RQRX};
const BYTE kDqrTypes[] = {WT_DQRA, WT_DQRB, WT_DQRC, WT_DQRE, WT_DQRF, WT_DQRG, WT_DQRH, WT_DQRI, WT_DQRL,
                          WT_DQRM, WT_DQRN, WT_DQRP, WT_DQRR, WT_DQRS, WT_DQRV, WT_DQRX, WT_DQRi};
const BYTE kDupTypes[] = {WT_DUP_I, WT_DUP_N, WT_DUP_P, WT_DUP_T, WT_DUP_i, WT_DUP_p};
const BYTE kIupTypes[] = {WT_IUP_I, WT_IUP_O, WT_IUP_U};

// Rows with sub-letters carry type 0, since TypeOfText reads their array instead.
const ClassEntry kClasses[] = {
    {"RQR", 0, "ABCEFGHILMPRSX", kRqrTypes},
    {"DQR", 0, "ABCEFGHILMNPRSVXi", kDqrTypes},
    {"DUP", 0, "INPTip", kDupTypes},
    {"IUP", 0, "IOU", kIupTypes},
    {"DSD", WT_DSD, nullptr, nullptr}, {"DSL", WT_DSL, nullptr, nullptr}, {"GCN", WT_GCN, nullptr, nullptr},
    {"GDC", WT_GDC, nullptr, nullptr}, {"GDR", WT_GDR, nullptr, nullptr}, {"GDT", WT_GDT, nullptr, nullptr},
    {"GSA", WT_GSA, nullptr, nullptr}, {"GSL", WT_GSL, nullptr, nullptr}, {"HDC", WT_HDC, nullptr, nullptr},
    {"HDR", WT_HDR, nullptr, nullptr}, {"HHI", WT_HHI, nullptr, nullptr}, {"HKK", WT_HKK, nullptr, nullptr},
    {"HNI", WT_HNI, nullptr, nullptr}, {"HOK", WT_HOK, nullptr, nullptr}, {"HPG", WT_HPG, nullptr, nullptr},
    {"RCL", WT_RCL, nullptr, nullptr}, {"RAR", WT_RAR4, nullptr, nullptr}, {"RDR", WT_RDR4, nullptr, nullptr},
    {"RRT", WT_RRT, nullptr, nullptr}, {"RSA", WT_RSA, nullptr, nullptr}, {"RSQ", WT_RSQ, nullptr, nullptr},
    {"RUC", WT_RUC, nullptr, nullptr}, {"RFD", WT_RFD, nullptr, nullptr}, {"BOF", WT_BOF, nullptr, nullptr},
    {"DFT", WT_DFT, nullptr, nullptr}, {"EOF", WT_EOF, nullptr, nullptr}, {"RFV", WT_RFV, nullptr, nullptr},
    {"DFV", WT_DFV, nullptr, nullptr}, {"RDL", WT_RDL, nullptr, nullptr}, {"BOD", WT_BOD, nullptr, nullptr},
    {"DDT", WT_DDT, nullptr, nullptr}, {"EOD", WT_EOD, nullptr, nullptr}, {"RCD", WT_RCD, nullptr, nullptr},
};

// Fields are cut by position and never read past the received length.
struct Text {
    // The length, not a terminator, bounds every read of the text.
    const char* t;
    int len;

    // Positions outside the text read as '\0', so a short message yields empty characters rather
    // than bytes past its end.
    char At(int p) const { return p >= 0 && p < len ? t[p] : '\0'; }

    // Decimal from a fixed width: leading blanks skipped, digits up to the
    // first other character or the end of the width.
    long long Num(int pos, int width) const {
        // Example: " 42x" with width 4 skips the blank, reads 4 and 2, stops at 'x' and returns
        // 42; no digit gives 0. Digits stop being read once the value reaches 100000000000, so the
        // result cannot overflow.
        int end = pos + width;
        if (end > len) end = len;
        int p = pos;
        while (p < end && t[p] == ' ') ++p;
        long long v = 0;
        while (p < end && t[p] >= '0' && t[p] <= '9' && v < 100000000000LL) v = v * 10 + (t[p++] - '0');
        return v;
    }

    // Copies `width` bytes (or what is there), at most room - 1.
    void Copy(char* dst, int room, int pos, int width) const {
        // A position outside the text copies nothing, and room - 1 bounds the bytes, so dst needs
        // room bytes; dst is terminated after the copied bytes.
        int n = 0;
        if (pos < len && pos >= 0) {
            n = len - pos;
            if (n > width) n = width;
        }
        if (n > room - 1) n = room - 1;
        if (n > 0) std::memcpy(dst, t + pos, static_cast<std::size_t>(n));
        dst[n < 0 ? 0 : n] = '\0';
    }

    // Copies up to `stop` (or the end), at most `max` bytes; returns the
    // position of the stop character (or the end).
    int CopyUntil(char* dst, int room, int pos, char stop, int max) const {
        // When no stop character is found, the copy runs to the end and the returned position
        // equals len, which callers test to tell that the stop is missing.
        int p = pos;
        while (p < len && t[p] != stop) ++p;
        int n = p - pos;
        if (n > max) n = max;
        Copy(dst, room, pos, n < 0 ? 0 : n);
        return p;
    }
};

// Drops the trailing blanks that fixed-width fields carry, such as a symbol padded to 10
// characters.
void TrimRight(char* s) {
    std::size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') s[--n] = '\0';
}

// Num never returns a negative value, so these clamp only from above: a value over 65535 becomes
// 65535 in ClampWord.
LONG ClampLong(long long v) { return v > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<LONG>(v); }
DWORD ClampDword(long long v) { return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(v); }
WORD ClampWord(long long v) { return v > 0xFFFF ? 0xFFFF : static_cast<WORD>(v); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "DUP" 'I': items of 22 characters from position 15.
bool DupIItem(const Text& x, int& pos, CWireRecord& r) {
    // Needs a whole item of 22 characters from pos. The flag at 3 and the symbol at 5 come from
    // the message head and are copied into every item; the first item starts at 15, the next at
    // 37.
    if (x.len - pos < 22) return false;
    auto& b = r.Body<WireDupI>();
    b.flag = x.At(3);
    x.Copy(b.symbol, sizeof b.symbol, 5, 10);
    TrimRight(b.symbol);
    b.code = x.At(pos);
    b.spare = x.At(pos + 1);
    x.Copy(b.value, sizeof b.value, pos + 2, 20);
    pos += 22;
    return true;
}

// "DUP" 'i': id (5), one character, value up to a '~' followed by a digit
// or '.'; the next item starts after the '~'.
bool DupiItem(const Text& x, int& pos, CWireRecord& r) {
    // The id takes 5 characters and one spare follows, so the value starts at pos + 6.
    if (pos + 6 > x.len) return false;
    char c = x.At(pos);
    if (c == '.' || !(IsDigit(c) || c == ' ')) return false;
    auto& b = r.Body<WireDupi>();
    b.flag = x.At(3);
    b.id = ClampWord(x.Num(pos, 5));
    b.spare = x.At(pos + 5);
    // Example: from "00012Xabc~00013Y" the first item is id 12, spare 'X', value "abc"; the '~'
    // before a digit ends it and the next item starts at that digit. A '~' followed by another
    // character stays in the value. A trailing "~." ends the last value, and the '.' then fails
    // the check at the start of the next call.
    int v = pos + 6, q = v;
    while (q < x.len && !(x.t[q] == '~' && (IsDigit(x.At(q + 1)) || x.At(q + 1) == '.'))) ++q;
    x.Copy(b.value, sizeof b.value, v, q - v);
    // Without a terminator the value runs to the end and pos becomes len, so the next call returns
    // false.
    pos = q < x.len ? q + 1 : x.len;
    return true;
}

// Offsets count from the language letter: a time of 10 digits, a group of 3, a code of 6, one kind
// letter, then the search text up to '*' (at most 100) and the headline after it; without a '*'
// the headline is empty.
void ParseNews(const Text& x, int from, WireNews& b) {
    // from = position of the language letter
    b.lang = x.At(from);
    b.time = ClampLong(x.Num(from + 1, 10));
    b.group = ClampWord(x.Num(from + 11, 3));
    x.Copy(b.code, sizeof b.code, from + 14, 6);
    b.kind = x.At(from + 20);
    int star = x.CopyUntil(b.search, sizeof b.search, from + 21, '*', 100);
    if (star < x.len) x.Copy(b.headline, sizeof b.headline, star + 1, 100);
    else b.headline[0] = '\0';
}

}  // namespace

CWireCodec::~CWireCodec() {
    // The framer is deleted only after SetOwnsFramer gave a nonzero value.
    if (m_bOwnsFramer) delete m_pFramer;
}

BYTE CWireCodec::TypeOfText(const char* text, int length, bool* knownClass) {
    if (knownClass) *knownClass = false;
    if (length < 3) return WT_NONE;
    // The stream is mostly updates: look at them first.
    if (text[0] == 'D' && text[1] == 'U' && text[2] == 'P' && length > 4) {
        if (knownClass) *knownClass = true;
        // Position 3 holds the flag, so the sub-letter is at position 4.
        switch (text[4]) {
        case 'i': return WT_DUP_i;
        case 'I': return WT_DUP_I;
        case 'T': return WT_DUP_T;
        case 'N': return WT_DUP_N;
        case 'P': return WT_DUP_P;
        case 'p': return WT_DUP_p;
        // An unknown sub-letter still reports the class as known, so ParseMessage drops the
        // message without sending a status.
        default: return WT_NONE;
        }
    }
    for (const auto& e : kClasses) {
        if (std::memcmp(e.cls, text, 3) != 0) continue;
        if (knownClass) *knownClass = true;
        if (!e.subs) return e.type;
        int subPos = (e.cls[1] == 'U') ? 4 : 3;  // "DUP"/"IUP": flag first, then the sub-letter
        if (length <= subPos) return WT_NONE;
        // strchr also matches the NUL that ends the sub-letter string, so a '\0' sub-letter is
        // rejected explicitly. Example: "RQRX" finds 'X' at index 13 of "ABCEFGHILMPRSX" and
        // returns kRqrTypes[13], WT_RQRX.
        const char* p = std::strchr(e.subs, text[subPos]);
        if (!p || text[subPos] == '\0') return WT_NONE;
        return e.types[p - e.subs];
    }
    return WT_NONE;
}

// Without a framer the result is -1.
int CWireCodec::GetSendSpace() const { return m_pFramer ? m_pFramer->GetSendSpace() : -1; }
int CWireCodec::IsInputWaiting() const { return m_pFramer && m_pFramer->GetWaitingBytes() > 0 ? 1 : 0; }

int CWireCodec::GetQueuedCount() const {
    if (m_nPendingType == WT_NONE) return 0;
    Text x{m_pending, m_nPendingLength};
    // Counting works on a copy of the position, so it consumes no item; the static scratch record
    // only receives the parsed items.
    int pos = m_nPendingPos, n = 0;
    static CWireRecord scratch;  // counting only; single-threaded
    while (m_nPendingType == WT_DUP_I ? DupIItem(x, pos, scratch) : DupiItem(x, pos, scratch)) ++n;
    return n;
}

int CWireCodec::NextPending(CWireRecord& record) {
    if (m_nPendingType == WT_NONE) return 0;
    Text x{m_pending, m_nPendingLength};
    record.Reset(m_nPendingType, m_wPendingTag);
    // The item is cut straight from m_pending and advances m_nPendingPos; each item gets the type
    // and tag of its message.
    bool got = m_nPendingType == WT_DUP_I ? DupIItem(x, m_nPendingPos, record) : DupiItem(x, m_nPendingPos, record);
    if (!got) {
        // Once no item remains, pending is cleared so Receive reads frames again.
        m_nPendingType = WT_NONE;
        return 0;
    }
    return 1;
}

void CWireCodec::SendStatus(char code, const char* text) {
    char buf[64];
    // The text is "HKK", the code and exactly 40 characters, padded with blanks or cut, 44 in all;
    // it goes out through WriteText, not WriteFrame.
    std::snprintf(buf, sizeof buf, "HKK%c%-40.40s", code, text);
    m_pFramer->WriteText(buf);
}

int CWireCodec::Send(const CWireRecord& record) {
    if (!m_pFramer) return 0;
    char text[kMaxFrameText + 1];
    int n = FormatRecord(record, text);
    // A type that formats to nothing is reported as sent, so callers do not retry it.
    if (n <= 0) return 1;
    return m_pFramer->WriteFrame(record.GetTag(), text, n);
}

int CWireCodec::Receive(CWireRecord& record) {
    // Pending items come first, so every item of a multi-item message reaches the caller before
    // the next frame is read.
    if (NextPending(record)) return 1;
    if (!m_pFramer) return 0;
    for (int skipped = 0; skipped < kMaxSkippedFrames; ++skipped) {
        switch (m_pFramer->ReadFrame()) {
        case CEnvelopeFramer::FRAME_NONE:
            return 0;
        // Damaged frames are answered with a status, counted and skipped; they are not counted as
        // received frames.
        case CEnvelopeFramer::FRAME_CHECKSUM:
            SendStatus('K', "checksum error");
            ++m_dwChecksumErrors;
            continue;
        case CEnvelopeFramer::FRAME_ENVELOPE:
            SendStatus('E', "envelope error");
            ++m_dwEnvelopeErrors;
            continue;
        case CEnvelopeFramer::FRAME_SEQUENCE:
            // A frame out of sequence is only counted; it is still parsed below.
            ++m_dwOutOfSequence;
            [[fallthrough]];
        default:
            break;
        }
        ++m_dwFramesReceived;
        // The text length is taken as the frame length less 7, read before TakeFrame copies the
        // frame into m_pending.
        int length = m_pFramer->GetFrameLength() - 7;
        m_pFramer->TakeFrame(m_pending);
        // Parsing from m_pending means a multi-item message needs no further copy. A frame that
        // yields no record counts toward kMaxSkippedFrames like a damaged one.
        if (ParseMessage(m_pending, record, length)) return 1;
    }
    return 0;
}

int CWireCodec::ParseMessage(const char* text, CWireRecord& record, int length) {
    // Clamping to 0..kMaxFrameText keeps the later copy within m_pending, which holds
    // kMaxFrameText + 1 bytes.
    if (length < 0) length = 0;
    if (length > kMaxFrameText) length = kMaxFrameText;
    // Any unread items of an earlier message are dropped here; Receive reaches this only after
    // NextPending has used them up.
    m_nPendingType = WT_NONE;
    record.Reset(WT_NONE, m_pFramer ? m_pFramer->GetReceivedTag() : 0);
    Text x{text, length};

    bool known = false;
    BYTE type = TypeOfText(text, length, &known);
    if (!known) {
        char cls[4];
        // Non-printing bytes, and positions past the text, appear as '?' in the status text.
        for (int i = 0; i < 3; ++i) {
            unsigned char c = static_cast<unsigned char>(x.At(i));
            cls[i] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
        }
        cls[3] = '\0';
        char msg[48];
        std::snprintf(msg, sizeof msg, "unknown message class (%3.3s)", cls);
        if (m_pFramer) SendStatus('C', msg);
        return 0;
    }
    // A known class with an unknown sub-letter is dropped without a status.
    if (type == WT_NONE) return 0;
    record.type = type;

    switch (type) {
    case WT_DUP_T: {
        auto& b = record.Body<WireDupT>();
        b.flag = x.At(3);
        x.Copy(b.date, sizeof b.date, 5, 8);
        x.Copy(b.time, sizeof b.time, 13, 6);
        break;
    }
    case WT_DUP_I:
    case WT_DUP_i: {
        // 'I' items start after the 10-character symbol at 15, 'i' items right after the
        // sub-letter at 5.
        int pos = type == WT_DUP_I ? 15 : 5;
        bool got = type == WT_DUP_I ? DupIItem(x, pos, record) : DupiItem(x, pos, record);
        if (!got) return 0;
        // Keep the message for its further items (delivered before new frames).
        if (text != m_pending) std::memcpy(m_pending, text, static_cast<std::size_t>(length));
        m_nPendingType = type;
        m_wPendingTag = record.GetTag();
        m_nPendingPos = pos;
        m_nPendingLength = length;
        break;
    }
    case WT_DQRM: {
        auto& b = record.Body<WireDQRM>();
        b.lang = x.At(4);
        b.time = ClampLong(x.Num(5, 10));
        b.group = ClampWord(x.Num(15, 3));
        x.Copy(b.code, sizeof b.code, 18, 6);
        x.Copy(b.text, sizeof b.text, 24, 8100);
        break;
    }
    case WT_DQRH:
        x.Copy(record.Body<WireDQRH>().text, sizeof(WireDQRH::text), 4, 10140);
        break;
    case WT_DQRN: {
        auto& b = record.Body<WireDQRN>();
        b.marker = x.At(4);
        x.Copy(b.text, sizeof b.text, 5, 1999);
        break;
    }
    case WT_HHI: {
        auto& b = record.Body<WireHHI>();
        x.Copy(b.host, sizeof b.host, 3, 8);
        x.Copy(b.port, sizeof b.port, 11, 4);
        b.loading = ClampWord(x.Num(15, 3));
        x.Copy(b.serverTexts, sizeof b.serverTexts, 18, 44);
        b.spareNumber = ClampWord(x.Num(62, 3));
        // Six 4-digit counters sit at 65, 69, 73, 77, 81 and 85, ending before position 89.
        for (int i = 0; i < 6; ++i) b.rpm[i] = ClampWord(x.Num(65 + 4 * i, 4));
        if (IsDigit(x.At(89))) x.Copy(b.trailer, sizeof b.trailer, 89, 300);
        else b.trailer[0] = '\0';
        break;
    }
    case WT_HKK: {
        auto& b = record.Body<WireHKK>();
        b.code = x.At(3);
        x.Copy(b.text, sizeof b.text, 4, 40);
        break;
    }
    case WT_DFV: {
        auto& b = record.Body<WireDFV>();
        b.time = ClampLong(x.Num(3, 10));
        b.size = ClampDword(x.Num(13, 10));
        x.Copy(b.name, sizeof b.name, 23, 99);
        break;
    }
    case WT_BOD: {
        auto& b = record.Body<WireBOD>();
        b.transfer = ClampWord(x.Num(3, 2));
        b.size = ClampDword(x.Num(5, 10));
        b.unusedNumber = ClampDword(x.Num(15, 10));
        x.Copy(b.name, sizeof b.name, 25, 99);
        break;
    }
    case WT_DDT: {
        auto& b = record.Body<WireDDT>();
        b.transfer = ClampWord(x.Num(3, 2));
        b.counter = x.At(5);
        // Example: a declared count of 500 in a text of 300 bytes copies the 291 bytes after
        // position 9; the payload's 1000 bytes are the other limit. The bytes are copied raw,
        // without a terminator.
        int declared = static_cast<int>(x.Num(6, 3));
        int avail = length - 9;
        if (avail < 0) avail = 0;
        int n = declared < avail ? declared : avail;
        if (n > static_cast<int>(sizeof b.payload)) n = sizeof b.payload;
        b.length = static_cast<WORD>(n);
        if (n > 0) std::memcpy(b.payload, text + 9, static_cast<std::size_t>(n));
        break;
    }
    case WT_EOD:
        record.Body<WireEOD>().transfer = ClampWord(x.Num(3, 2));
        break;
    case WT_DQRF: {
        auto& b = record.Body<WireDQRF>();
        // Zeroing first leaves every later field empty and both optional numbers 0 when the
        // message ends early.
        std::memset(&b, 0, sizeof b);
        x.Copy(b.code, sizeof b.code, 4, 10);
        TrimRight(b.code);
        x.Copy(b.series, sizeof b.series, 14, 10);
        TrimRight(b.series);
        b.recordBase = ClampLong(x.Num(24, 10));
        x.Copy(b.englishName, sizeof b.englishName, 34, 20);
        x.Copy(b.chineseName, sizeof b.chineseName, 54, 20);
        // Field codes run to the first blank, at most 101 characters from position 74.
        int p = 74, limit = 74 + 101;
        while (p < x.len && p < limit && x.t[p] != ' ') ++p;
        x.Copy(b.fieldCodes, sizeof b.fieldCodes, 74, p - 74);
        if (x.At(p) != ' ') break;  // no blank after the codes: the rest is missing
        ++p;
        b.market = ClampWord(x.Num(p, 3));
        x.Copy(b.marketText, sizeof b.marketText, p + 3, 10);
        b.type = x.At(p + 13);
        b.flag = x.At(p + 14);
        p = x.CopyUntil(b.pageName, sizeof b.pageName, p + 15, '*', 50);
        // With no '*' after the page name, the description and optional numbers stay zero.
        if (p >= x.len) break;
        p = x.CopyUntil(b.description, sizeof b.description, p + 1, '*', 50);
        // The two optional numbers are read only when a '*' followed by a digit closes the
        // description.
        if (x.At(p) == '*' && IsDigit(x.At(p + 1))) {
            b.optionalNumber1 = static_cast<BYTE>(x.Num(p + 1, 3));
            b.optionalNumber2 = static_cast<BYTE>(x.Num(p + 4, 3));
        }
        break;
    }
    case WT_DQRR:
    case WT_DQRE: {
        auto& b = record.Body<WireNews>();
        // Position 4 is the end flag and the news fields start at the language letter at 5.
        b.endFlag = x.At(4);
        ParseNews(x, 5, b);
        break;
    }
    case WT_DUP_N: {
        auto& b = record.Body<WireNews>();
        // Here position 4 holds the sub-letter 'N', so the flag is read from 3.
        b.endFlag = x.At(3);
        ParseNews(x, 5, b);
        break;
    }
    case WT_DQRC: {
        auto& b = record.Body<WireDQRC>();
        b.letter = x.At(4);
        x.Copy(b.symbol, sizeof b.symbol, 5, 10);
        TrimRight(b.symbol);
        x.Copy(b.text, sizeof b.text, 15, 8100);
        break;
    }
    default:
        // Known to the protocol, not handled by this client: the record
        // carries its type only and dispatch drops it.
        break;
    }
    // Every message that reaches the switch returns 1, including types it leaves unfilled.
    return 1;
}

int CWireCodec::FormatRecord(const CWireRecord& r, char* text) {
    // Each snprintf gets the full room of text and cuts what does not fit; n is the untruncated
    // length, adjusted at the end.
    constexpr std::size_t room = kMaxFrameText + 1;
    int n = 0;
    switch (r.type) {
    case WT_HNI: {
        const auto& b = r.Body<WireHNI>();
        // Example: 42 prints as "00042" because the precision pads with zeros, and 1234567 is
        // first divided to 1234; a negative number prints as 00000. The identity skips its first
        // character, and an empty identity pads with blanks.
        long number = b.number < 0 ? 0 : b.number;
        if (number > 99999) number /= 1000;
        const char* identity = b.identity[0] ? b.identity + 1 : "";
        n = std::snprintf(text, room, "HNI%-8.8s%5.5ld5%-7.7s%-8.8s%-12.12s%c%s", b.user, number, identity,
                          b.product, b.version, b.lang, b.platform);
        break;
    }
    case WT_RAR_i:
    case WT_RAR_x: {
        const auto& b = r.Body<WireRAR>();
        // The id is right-aligned in 5 blank-padded places, the key is padded or cut to 10, and a
        // '.' closes the list.
        n = std::snprintf(text, room, "RAR%c%5hu%-10.10s%s.", b.sub, b.id, b.key, b.list);
        break;
    }
    case WT_RARN: {
        const auto& b = r.Body<WireRARN>();
        n = std::snprintf(text, room, "RARN%03d%s", b.number, b.text);
        break;
    }
    case WT_RDR_i: {
        const auto& b = r.Body<WireRDR>();
        n = std::snprintf(text, room, "RDR%c%5hu%s", b.sub, b.id, b.count);
        break;
    }
    case WT_RQRF:
        n = std::snprintf(text, room, "RQRF%-10.10s", r.Body<WireRQRF>().symbol);
        break;
    case WT_RQRM: {
        const auto& b = r.Body<WireRQRM>();
        // The time is printed as 10 zero-padded digits and the group as 3, e.g. group 7 as "007".
        n = std::snprintf(text, room, "RQRM%c%010d%03d%-6.6s", b.lang, static_cast<int>(b.time), b.group, b.code);
        break;
    }
    case WT_RQRR: {
        const auto& b = r.Body<WireRQRR>();
        n = std::snprintf(text, room, "RQRR%010d%c%c%-10.10s", static_cast<int>(b.lastTime), b.lang, b.groupLetter, b.group);
        break;
    }
    case WT_RQRC: {
        const auto& b = r.Body<WireRQRC>();
        n = std::snprintf(text, room, "RQRC%c%-10.10s", b.lang, b.symbol);
        break;
    }
    case WT_RQRE: {
        const auto& b = r.Body<WireRQRE>();
        // Negative dates would widen their field and shift every later one.
        int from = b.from < 0 ? 0 : static_cast<int>(b.from);
        int to = b.to < 0 ? 0 : static_cast<int>(b.to);
        // The count is clamped to 0..999 and printed as 3 digits, e.g. 7 as "007"; each date gets
        // 10 digits, zero-padded by the precision.
        short count = b.count < 0 ? 0 : (b.count > 999 ? 999 : b.count);
        n = std::snprintf(text, room, "RQRE%-10.10d%-10.10d%c%3.3hd%c%c%s", from, to, b.lang, count, b.logic,
                          b.target, b.keyword);
        break;
    }
    case WT_RQRH:
        n = std::snprintf(text, room, "RQRH%s", r.Body<WireText>().text);
        break;
    case WT_RFV:
        n = std::snprintf(text, room, "RFV%s", r.Body<WireText>().text);
        break;
    case WT_RDL: {
        const auto& b = r.Body<WireRDL>();
        n = std::snprintf(text, room, "RDL%10u%s", b.offset, b.name);
        break;
    }
    case WT_RCD:
        // Only the last two digits go out: transfer 123 sends "23", and 5 sends "05".
        n = std::snprintf(text, room, "RCD%2.2hu", static_cast<unsigned short>(r.Body<WireRCD>().transfer % 100));
        break;
    case WT_HKK: {
        const auto& b = r.Body<WireHKK>();
        n = std::snprintf(text, room, "HKK%c%-40.40s", b.code, b.text);
        break;
    }
    default:
        return 0;
    }
    // A negative return is an encoding failure; a result of room or more means the text was cut,
    // so room - 1, the length actually in text, is returned.
    if (n < 0) return 0;
    return n < static_cast<int>(room) ? n : static_cast<int>(room) - 1;
}
