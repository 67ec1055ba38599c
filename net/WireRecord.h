// The in-program form of every message of the quote-server protocol: a type
// number, the request tag and a fixed body. On the wire the same message is
// a fixed-width text (see CWireCodec). Only the session and the codec look
// inside a record; the application sees the body structs below through
// ISessionSink.
#pragma once

#include "platform/Types.h"

#include <cstring>

// Record types. The numbers are the protocol's own; the client sends or
// handles the named ones, the rest are only known by class.
enum EWireType : BYTE {
    WT_NONE = 0,
    WT_DSD = 1, WT_DSL = 2, WT_DUP_T = 3, WT_DUP_I = 4, WT_DUP_i = 5, WT_DUP_P = 6, WT_DUP_p = 7,
    WT_DQRM = 8, WT_DQRA = 9, WT_DQRI = 10, WT_DQRi = 11, WT_DQRP = 12, WT_DQRX = 13, WT_DQRB = 14,
    WT_DQRH = 15, WT_DQRS = 16, WT_DQRN = 17, WT_DQRV = 18, WT_GCN = 19, WT_GDC = 20, WT_GDR = 21,
    WT_GDT = 22, WT_GSA = 23, WT_GSL = 24, WT_HDC = 25, WT_HDR = 26, WT_HHI = 27, WT_HKK = 28,
    WT_HNI = 29, WT_HOK = 30, WT_HPG = 31, WT_RCL = 32, WT_RAR4 = 33, WT_RDR4 = 34, WT_RQRM = 35,
    WT_RQRA = 36, WT_RQRI = 37, WT_RQRP = 38, WT_RQRB = 39, WT_RQRX = 40, WT_RQRH = 41, WT_RQRS = 42,
    WT_RRT = 43, WT_RSA = 44, WT_RSQ = 45, WT_RUC = 46, WT_IUP_I = 47, WT_IUP_U = 48, WT_IUP_O = 49,
    WT_RFD = 50, WT_BOF = 51, WT_DFT = 52, WT_EOF = 53, WT_RFV = 54, WT_DFV = 55, WT_RDL = 56,
    WT_BOD = 57, WT_DDT = 58, WT_EOD = 59, WT_RCD = 60, WT_DQRF = 61, WT_RQRF = 62, WT_RARN = 63,
    WT_RQRR = 64, WT_DQRR = 65, WT_DUP_N = 66, WT_RQRC = 67, WT_DQRC = 68, WT_RAR_i = 69,
    WT_RDR_i = 70, WT_RQRG = 71, WT_DQRG = 72, WT_RAR_x = 73, WT_RQRL = 74, WT_DQRL = 75,
    WT_RQRE = 76, WT_DQRE = 77,
};

// Largest text a frame can carry (the framer's buffer less the envelope).
constexpr int kMaxFrameText = 10240 - 11;
// Room of a record body: large enough for the longest text of any type (a
// chart reply may hold 10,140 characters), so nothing is cut silently.
constexpr int kWireBodySize = 10240;

// Bodies (naturally aligned; the layout is the program's own, no peer sees
// it). Fixed text fields have their width plus one byte for the NUL.
struct WireDupT {       // "DUP" 'T': server time
    char flag;
    char date[9];       // DDMMYYYY
    char time[7];       // HHMMSS
};
struct WireDupI {       // "DUP" 'I': one field value by symbol
    char flag;          // 'L', 'R', 'U'
    char symbol[11];    // trailing blanks trimmed
    char code;          // field code character
    char spare;
    char value[21];
};
struct WireDupi {       // "DUP" 'i': one field value by request id
    char flag;
    WORD id;
    char spare;
    char value[8192];
};
struct WireDQRM {       // news story
    char lang;          // 'C' Big5, 'S' GB2312, else as it is
    LONG time;
    WORD group;
    char code[7];
    char text[8101];
};
struct WireDQRH {       // chart series data, handed on whole
    char text[10141];
};
struct WireDQRN {       // notice
    char marker;        // the character before the text (not interpreted)
    char text[2000];
};
struct WireHHI {        // server hello; the client keeps the first 373 bytes
    char host[9];
    char port[5];
    WORD loading;
    // '5' then texts of 7, 16, 8 (the handler) and 12 (the capabilities)
    // characters.
    char serverTexts[45];
    static constexpr int kHandlerAt = 24, kHandlerLength = 8;
    static constexpr int kCapsAt = 32, kCapsLength = 12;
    WORD spareNumber;   // the number after the texts (not interpreted)
    WORD rpm[6];        // RPMC, RPMI, RPMO, then three more counters
    char trailer[301];  // kept only when position 89 is a digit
};
struct WireHKK {        // status
    char code;
    char text[41];
};
struct WireDFV {        // file description
    char name[100];
    LONG time;          // server file time, seconds
    DWORD size;
};
struct WireBOD {        // begin of download
    char name[100];
    WORD transfer;
    DWORD size;
    DWORD unusedNumber; // a second number the server sends, not used
};
struct WireDDT {        // download data
    WORD transfer;
    WORD length;
    char counter;
    BYTE payload[1000];
};
struct WireEOD {
    WORD transfer;
};
struct WireDQRF {       // security record
    char code[11];
    char series[11];
    LONG recordBase;
    char englishName[21];
    char chineseName[21];
    char fieldCodes[101];
    WORD market;
    char marketText[11];
    char type;
    char flag;
    char pageName[51];
    char description[51];
    BYTE optionalNumber1;   // the two optional three-digit numbers at the end
    BYTE optionalNumber2;
};
struct WireNews {       // "DQRR", "DQRE" and "DUP" 'N'
    char endFlag;       // 'Y' on the last entry; for "DUP" 'N' its change flag
    char lang;
    LONG time;
    WORD group;
    char code[7];
    char kind;
    char search[101];
    char headline[101];
};
struct WireDQRC {       // company information
    char letter;        // 'Y' on the last piece
    char symbol[11];
    char text[8101];
};
// Bodies of what the client sends.
struct WireHNI {
    char user[9];
    LONG number;
    char identity[9];
    char product[9];
    char version[13];
    char lang;
    char platform[64];
};
struct WireRAR {        // "RAR" 'i' and 'x'
    char sub;
    WORD id;
    char key[11];
    char list[1024];
};
struct WireRARN {
    char letter;        // 'N'
    BYTE number;
    char text[64];
};
struct WireRDR {
    char sub;           // 'i'
    WORD id;
    char count[8];
};
struct WireRQRF { char symbol[11]; };
struct WireRQRM { char lang; LONG time; WORD group; char code[7]; };
struct WireRQRR { LONG lastTime; char lang; char groupLetter; char group[11]; };
struct WireRQRC { char lang; char symbol[11]; };
struct WireRQRE { LONG from; LONG to; char lang; SHORT count; char logic; char target; char keyword[101]; };
struct WireText { char text[kWireBodySize]; };   // "RQRH", "RFV"
struct WireRDL { char name[100]; DWORD offset; };
struct WireRCD { WORD transfer; };

struct CWireRecord {
    BYTE type = WT_NONE;
    BYTE tagLo = 0;     // little-endian request tag
    BYTE tagHi = 0;
    char zero = '0';
    alignas(8) BYTE body[kWireBodySize];

    WORD GetTag() const { return static_cast<WORD>(tagLo | (tagHi << 8)); }
    void SetTag(WORD tag) { tagLo = static_cast<BYTE>(tag & 0xFF); tagHi = static_cast<BYTE>(tag >> 8); }
    void Reset(BYTE t, WORD tag) { type = t; SetTag(tag); zero = '0'; }

    template <typename T> T& Body() {
        static_assert(sizeof(T) <= kWireBodySize);
        return *reinterpret_cast<T*>(body);
    }
    template <typename T> const T& Body() const {
        static_assert(sizeof(T) <= kWireBodySize);
        return *reinterpret_cast<const T*>(body);
    }
};

// Copies at most room - 1 bytes of src and always terminates.
inline void WireCopyText(char* dst, std::size_t room, const char* src) {
    if (room == 0) return;
    std::size_t n = 0;
    if (src)
        while (n + 1 < room && src[n]) ++n;
    std::memcpy(dst, src ? src : "", n);
    dst[n] = '\0';
}
