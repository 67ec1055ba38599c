/*
 * Turns the server's command-line arguments into the public fields of CServerOptions and supplies
 * the usage text and the caret decoder for logon texts. Parse walks argv once, left to right. It
 * sets a field for each switch, appends to the symbol and fault lists, and stops at the first
 * error with a message. Numeric switches share one checked conversion with inclusive bounds, so a
 * value out of range or with trailing characters is refused rather than clamped. Defaults come
 * from the field initialisers, so arguments only override them.
 */
#include "server/ServerOptions.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

std::string CServerOptions::DecodeCaret(const std::string& text, bool dropPauses)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '^') {
            if (i + 1 < text.size()) {
                // Uppercasing first makes "^k" and "^K" both give 'K' − 64 = 0x0B, and "^@" gives
                // 0.
                out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])) - 64));
                ++i;
            }
            continue;  // a caret at the very end stands for nothing
        }
        // '#' survives when dropPauses is false, so the caller can still see where the pauses
        // fall.
        if (c == '#' && dropPauses) continue;
        out.push_back(c);
    }
    return out;
}

std::string CServerOptions::Usage()
{
    // The defaults quoted here are a literal and are not read from the field initialisers. They
    // have to be changed together with the header.
    return "usage: kvpda-server [--port N] [--data DIR] [switches]\n"
           "  --port N               listen on 127.0.0.1:N (default 4200; 0 = any free port,\n"
           "                         printed as \"LISTENING <port>\" on the first line)\n"
           "  --data DIR             folder of the reference files it serves (default: the\n"
           "                         source tree's server/data)\n"
           "  --question TEXT        logon question (default SELECT)\n"
           "  --answer TEXT          expected answer, caret form (default IZNG^K)\n"
           "  --password P           subscriber password (default 12345678)\n"
           "  --skip-question        prompt for the password at once\n"
           "  --bad-password close   close without the \"access denied\" status first\n"
           "  --seed N               random walk seed (default 1)\n"
           "  --clock YYYYMMDDhhmmss start of the server clock, UTC (default: host clock)\n"
           "  --time-interval-ms N   time message period (default 30000; 0 = on demand)\n"
           "  --time-step-ms N       advance the clock N ms per time message instead of\n"
           "                         following the host clock\n"
           "  --update-interval-ms N price step period (default 1000; 0 = on demand)\n"
           "  --news-interval-ms N   pushed headline period (default 20000; 0 = on demand)\n"
           "  --news-per-day N       N more headlines on each earlier day\n"
           "  --news-burst N         N headlines in each language per push (default 1; a\n"
           "                         flood with a short --news-interval-ms)\n"
           "  --news-newest-first    headline lists newest first\n"
           "  --block-size N         download block size 1..999 (default 500)\n"
           "  --file-time T          file time (seconds) announced for every file\n"
           "  --no-lme               do not announce LME.conf\n"
           "  --values-by-symbol     base field values as \"DUP\" 'I' by symbol\n"
           "  --trade-pairs          every trade twice in the same second: the day's trades\n"
           "                         in the series replies and the live last trade\n"
           "  --notice TEXT          send the notice TEXT after the identification\n"
           "  --one-session          a new logon ends older sessions (\"double login\")\n"
           "  --bad-password-delay-ms N answer a wrong password N ms later (default 500)\n"
           "  --proxy                expect an HTTP CONNECT first, answer 200\n"
           "  --proxy-deny           answer the HTTP CONNECT with 407 and close\n"
           "  --no-time              never send the time message\n"
           "  --drop-after-frames N  close a session after sending N frames\n"
           "  --drop-after-seconds N close a session N seconds after the logon\n"
           "  --fault KIND[:FRAME]   bad-checksum, dot-checksum, out-of-sequence,\n"
           "                         junk-before-soh, unknown-class, unknown-subletter,\n"
           "                         envelope-error, over-long (a frame longer than\n"
           "                         10,240 bytes), sequence-wrap (numbers jump to 9999)\n"
           "                         (at server frame FRAME, default 1; 0 is the hello),\n"
           "                         block-counter (a skipped block counter in the first\n"
           "                         download), split-writes (one byte per write),\n"
           "                         huge-size (every file announced at 4 GiB - 1 bytes\n"
           "                         and sent over and over up to that length)\n"
           "  --drop-reset           end the drops with a reset instead of a close\n"
           "  --bar SYMBOL           refuse SYMBOL as not available (\"HKK\" 'S')\n"
           "  --silent SYMBOL        never answer for SYMBOL (records and values)\n"
           "  --no-trades SYMBOL     SYMBOL's day starts with no trades: its last trade is\n"
           "                         empty and its day's trades are those each price\n"
           "                         step makes from then on\n"
           "  --log FILE             append every frame in and out to FILE\n"
           "  --control-stdin        commands on standard input: time, tick, news,\n"
           "                         news TEXT (a Chinese headline of that text),\n"
           "                         pair (the last trade once more), notice TEXT,\n"
           "                         send [TAG] TEXT (any framed text), quit\n";
}

namespace {
bool ToLong(const std::string& s, long& v)
{
    // An empty string is refused here because strtol would leave end at the terminator and report
    // 0 as valid.
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    // Success requires strtol to consume the whole string: "12x" fails. An overflowing value
    // saturates and is then refused by the callers' range checks.
    return end && *end == 0;
}
}

bool CServerOptions::Parse(int argc, char** argv, std::string& error)
{
    // Single-valued switches given twice keep the last value, while --bar, --silent, --no-trades
    // and --fault add an entry each time.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consuming the value advances i, so the loop never reads it as a switch; a switch at the
        // end of argv is an error.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) { error = a + " needs a value"; return false; }
            out = argv[++i];
            return true;
        };
        // Bounds are inclusive, and the error quotes the switch and the raw text. For example,
        // "--port 70000" gives "--port: bad number 70000".
        auto number = [&](long& out, long min, long max) {
            std::string s;
            if (!value(s)) return false;
            if (!ToLong(s, out) || out < min || out > max) { error = a + ": bad number " + s; return false; }
            return true;
        };
        long n = 0;
        std::string s;
        // Port 0 passes the range check, as the usage text allows it.
        if (a == "--port") { if (!number(n, 0, 65535)) return false; port = static_cast<int>(n); }
        else if (a == "--data") { if (!value(dataDir)) return false; }
        else if (a == "--question") { if (!value(question)) return false; }
        else if (a == "--answer") { if (!value(answer)) return false; }
        else if (a == "--password") { if (!value(password)) return false; }
        else if (a == "--skip-question") skipQuestion = true;
        else if (a == "--bad-password") {
            if (!value(s)) return false;
            // Only the words close and deny are accepted; deny restores the default.
            if (s == "close") badPasswordClose = true;
            else if (s == "deny") badPasswordClose = false;
            else { error = "--bad-password takes close or deny"; return false; }
        }
        else if (a == "--bad-password-delay-ms") { if (!number(badPasswordDelayMs, 0, 60000)) return false; }
        else if (a == "--seed") { if (!number(n, 0, 0x7FFFFFFF)) return false; seed = static_cast<unsigned>(n); }
        else if (a == "--clock") {
            if (!value(clockStart)) return false;
            // Only length and digits are checked here: any 14-digit string passes.
            if (clockStart.size() != 14) { error = "--clock takes YYYYMMDDhhmmss"; return false; }
            for (char c : clockStart) if (c < '0' || c > '9') { error = "--clock takes YYYYMMDDhhmmss"; return false; }
        }
        else if (a == "--time-interval-ms") { if (!number(timeIntervalMs, 0, 86400000)) return false; }
        else if (a == "--time-step-ms") { if (!number(timeStepMs, 0, 86400000)) return false; }
        else if (a == "--update-interval-ms") { if (!number(updateIntervalMs, 0, 86400000)) return false; }
        else if (a == "--news-interval-ms") { if (!number(newsIntervalMs, 0, 86400000)) return false; }
        else if (a == "--news-per-day") { if (!number(n, 0, 100000)) return false; newsPerDay = static_cast<int>(n); }
        else if (a == "--news-burst") { if (!number(n, 1, 100000)) return false; newsBurst = static_cast<int>(n); }
        else if (a == "--news-newest-first") newsNewestFirst = true;
        else if (a == "--block-size") { if (!number(n, 1, 999)) return false; blockSize = static_cast<int>(n); }
        else if (a == "--file-time") { if (!number(fileTime, 0, 0x7FFFFFFF)) return false; }
        else if (a == "--no-lme") offerLme = false;
        else if (a == "--values-by-symbol") valuesBySymbol = true;
        else if (a == "--trade-pairs") tradePairs = true;
        else if (a == "--notice") { if (!value(notice)) return false; }
        else if (a == "--one-session") oneSession = true;
        else if (a == "--proxy") proxy = true;
        else if (a == "--proxy-deny") { proxy = true; proxyDeny = true; }
        else if (a == "--no-time") noTime = true;
        else if (a == "--drop-after-frames") { if (!number(dropAfterFrames, 0, 0x7FFFFFFF)) return false; }
        else if (a == "--drop-after-seconds") { if (!number(dropAfterSeconds, 0, 0x7FFFFFFF)) return false; }
        else if (a == "--fault") {
            if (!value(s)) return false;
            CServerFault f;
            // Without a colon the whole text is the kind and frame keeps its default of 1.
            // "bad-checksum:3" gives frame 3, while "bad-checksum:" fails because ToLong refuses
            // an empty string.
            std::size_t colon = s.find(':');
            f.kind = s.substr(0, colon);
            if (colon != std::string::npos && !ToLong(s.substr(colon + 1), f.frame)) { error = "--fault: bad frame number"; return false; }
            static const char* kinds[] = {"bad-checksum", "dot-checksum", "out-of-sequence", "junk-before-soh",
                                          "unknown-class", "unknown-subletter", "envelope-error", "block-counter",
                                          "split-writes", "sequence-wrap", "over-long", "huge-size"};
            bool known = false;
            // The kind must match one of these twelve names exactly, so case and spacing matter.
            for (const char* k : kinds) known = known || f.kind == k;
            if (!known) { error = "--fault: unknown kind " + f.kind; return false; }
            // split-writes becomes a flag and is not stored as a fault, so any frame number given
            // with it has no effect.
            if (f.kind == "split-writes") splitWrites = true;
            else faults.push_back(f);
        }
        else if (a == "--bar") { if (!value(s)) return false; barred.push_back(s); }
        else if (a == "--silent") { if (!value(s)) return false; silent.push_back(s); }
        else if (a == "--no-trades") { if (!value(s)) return false; noTrades.push_back(s); }
        else if (a == "--drop-reset") dropWithReset = true;
        else if (a == "--log") { if (!value(logFile)) return false; }
        else if (a == "--control-stdin") controlStdin = true;
        else if (a == "--help" || a == "-h") { error = ""; return false; }
        else { error = "unknown switch " + a; return false; }
    }
    // Returning true means every argument was used. The help switch instead returns false with an
    // empty message, so callers can tell help apart from an error.
    return true;
}
