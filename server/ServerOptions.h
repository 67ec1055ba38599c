// Command-line switches of the stand-in quote server.
#pragma once

#include <string>
#include <vector>

struct CServerFault {
    std::string kind;  // bad-checksum, dot-checksum, out-of-sequence, junk-before-soh,
                       // unknown-class, unknown-subletter, envelope-error, block-counter,
                       // sequence-wrap, over-long, huge-size
    long frame = 1;    // the server frame (0 = the hello) it applies to
};

class CServerOptions {
public:
    int port = 4200;
    std::string dataDir;
    std::string question = "SELECT";   // caret text, as the client's setting
    std::string answer = "IZNG^K";     // caret text; '#' marks a pause and is not sent
    std::string password = "12345678";
    bool skipQuestion = false;         // open with "Subscriber: " ENQ at once
    bool badPasswordClose = false;     // close at once instead of "HKK" 'A' first
    long badPasswordDelayMs = 500;     // a wrong password is answered this much later
    unsigned seed = 1;
    long timeIntervalMs = 30000;       // "DUP" 'T' period; 0 = on demand only
    long timeStepMs = 0;               // >0: clock advances this much per time message
    std::string clockStart;            // "YYYYMMDDhhmmss" UTC; empty = host clock
    long updateIntervalMs = 1000;      // price steps; 0 = on demand only
    long newsIntervalMs = 20000;       // pushed headlines; 0 = on demand only
    int newsPerDay = 0;                // extra headlines on each earlier day
    int newsBurst = 1;                 // headlines in each language per push
    bool newsNewestFirst = false;      // lists newest first instead of oldest first
    int blockSize = 500;               // download block payload, 1..999
    long fileTime = -1;                // file time sent in "DFV"; -1 = the file's own
    long dropAfterFrames = -1;         // close after sending this many frames
    long dropAfterSeconds = -1;        // close this long after the logon
    bool noTime = false;               // never send "DUP" 'T'
    bool splitWrites = false;          // one byte per send()
    bool dropWithReset = false;        // drops end with a reset instead of an orderly close
    bool valuesBySymbol = false;       // base fields as "DUP" 'I' by symbol instead of 'i' by id
    bool tradePairs = false;           // every trade twice in the same second (day's trades and live)
    std::string notice;                // "DQRN" text sent after the identification
    bool oneSession = false;           // a new logon ends the older sessions with "double login"
    bool proxy = false;                // take an HTTP CONNECT before the login script
    bool proxyDeny = false;            // answer the CONNECT with 407 and close
    bool offerLme = true;              // announce "LME.conf" after the reference files
    bool controlStdin = false;         // read commands from standard input
    std::string logFile;               // every frame in and out
    std::vector<std::string> barred;   // symbols refused with "HKK" 'S'
    std::vector<std::string> silent;   // symbols whose records and values are never sent
    std::vector<std::string> noTrades; // symbols whose day starts with no trades
    std::vector<CServerFault> faults;

    // Parses argv; on error returns false and sets the message.
    bool Parse(int argc, char** argv, std::string& error);
    static std::string Usage();
    // Caret-decoded text: "^K" becomes 0x0B; '#' pauses are removed when asked.
    static std::string DecodeCaret(const std::string& text, bool dropPauses);
};
