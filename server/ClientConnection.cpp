/*
 * Runs one client socket of the quote server from accept to close: an optional HTTP CONNECT
 * exchange, a plain-text login script (question, answer, service tag, password), then a framed
 * session in which CServerEnvelope splits incoming frames and OnFrame dispatches them by their
 * three-letter class. Outgoing bytes collect in m_out and OnWritable flushes whatever the socket
 * takes. Service, given the current time, handles the delayed rejection, deadlines, timed drops
 * and download pumping. m_phase gates nearly everything: SendFrame sends only in Session, and
 * Closing means flush, then close. Session state holds value registrations under 16-bit ids,
 * queued file transfers, and the configured faults that SendFrame and PumpDownloads mix into the
 * output.
 */
#include "server/ClientConnection.h"

#include "server/DataFolder.h"
#include "server/MarketData.h"
#include "server/NewsFeed.h"
#include "server/QuoteServer.h"
#include "server/SeriesReply.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// The login must finish within 60 seconds of construction, or Service closes the connection.
constexpr std::int64_t ScriptTimeoutMs = 60000;
// ScriptInput closes the connection when unconsumed login bytes pass this many.
constexpr std::size_t MaxScriptBytes = 4096;
constexpr std::size_t MaxValueText = 3800;  // one "DUP" 'i' message stays well inside a frame
// PumpDownloads adds blocks only while less than 256 KiB is waiting to be sent, so downloads never
// outrun the socket by much.
constexpr std::size_t OutHighWater = 256 * 1024;
// Write drops the client once more than 16 MiB is still unsent.
constexpr std::size_t MaxPendingBytes = 16 * 1024 * 1024;

// Strips spaces only, not tabs; an all-blank or empty string yields an empty one.
std::string Trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Decimal number of a fixed-width field: leading blanks skipped, digits up
// to the first other character; a blank field reads 0.
long FieldNumber(const std::string& text, std::size_t at, std::size_t width)
{
    long v = 0;
    // The end is clamped to the string, so a field running past the text reads only what is there.
    std::size_t i = at, end = std::min(text.size(), at + width);
    while (i < end && text[i] == ' ') ++i;
    bool neg = false;
    // A '-' after the blanks negates the digits: "  -12" in a width of 5 reads -12.
    if (i < end && text[i] == '-') { neg = true; ++i; }
    while (i < end && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
    return neg ? -v : v;
}

std::string Field(const std::string& text, std::size_t at, std::size_t width)
{
    // An offset past the end gives an empty field; substr itself shortens a field that runs off
    // the end.
    if (at >= text.size()) return {};
    return text.substr(at, width);
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...)
{
    // Output is cut at 511 characters, so callers append long parts (story text, block data, value
    // lists) outside Printf.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return {};
    // vsnprintf returns the length it would have written, so the min keeps the string to what the
    // buffer holds.
    return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// Case folding is ASCII only; other bytes, including 8-bit text, are compared as they are. An
// empty needle always matches.
bool ContainsNoCase(const std::string& hay, const std::string& needle)
{
    if (needle.empty()) return true;
    auto lower = [](std::string s) {
        for (char& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return s;
    };
    return lower(hay).find(lower(needle)) != std::string::npos;
}
}

CClientConnection::CClientConnection(CQuoteServer& server, int fd, int id)
    : m_server(server), m_fd(fd), m_id(id)
{
    const CServerOptions& o = server.Options();
    // The expected answer is decoded once here and compared byte for byte in ScriptInput.
    m_answerWanted = CServerOptions::DecodeCaret(o.answer, true);
    // The login deadline is absolute, so Service compares it directly with the current time.
    m_deadlineMs = server.MonotonicMs() + ScriptTimeoutMs;
    // In proxy mode nothing is written until a CONNECT request has been accepted; Prompt runs
    // after the 200 reply.
    if (o.proxy) m_phase = Proxy;
    else Prompt();
}

// The first prompt of the login script: the question, or at once the
// subscriber prompt.
void CClientConnection::Prompt()
{
    const CServerOptions& o = m_server.Options();
    // With skipQuestion the phase goes straight to Password, so Question, Answer and Greeting
    // never happen.
    if (o.skipQuestion) {
        m_phase = Password;
        Write("\r\nSubscriber: \x05");
    } else {
        m_phase = Question;
        // The client looks for its question text anywhere in what it reads.
        Write("\r\nKVPDA stand-in quote server\r\n" + CServerOptions::DecodeCaret(o.question, false) + " ");
    }
}

// Phase Closing makes OnReadable ignore further input; OnWritable closes the socket once the
// queued bytes are gone.
void CClientConnection::CloseAfter(const std::string& bytes)
{
    Write(bytes);
    m_closeWhenFlushed = true;
    m_phase = Closing;
    OnWritable();
}

CClientConnection::~CClientConnection()
{
    // Close sets m_fd to -1, so a connection already closed is not closed twice here.
    if (m_fd >= 0) ::close(m_fd);
}

void CClientConnection::Close(const char* why)
{
    // Calling it again is harmless. Unsent output is discarded, and SendFrame and Write do nothing
    // afterwards.
    if (m_phase == Closed) return;
    m_server.Note(Printf("client %d closed: %s", m_id, why));
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_phase = Closed;
    m_out.clear();
}

void CClientConnection::Write(const std::string& bytes)
{
    if (m_phase == Closed) return;
    // Sending is tried at once; the size check after it counts only what the socket did not take.
    m_out += bytes;
    OnWritable();
    // A client that stops reading is dropped before it eats the memory.
    if (m_out.size() > MaxPendingBytes) Close("client does not read");
}

void CClientConnection::OnWritable()
{
    while (m_fd >= 0 && !m_out.empty()) {
        // With splitWrites one byte goes out per call and the loop returns, so the rest waits for
        // the next OnWritable or Service call.
        std::size_t n = m_server.Options().splitWrites ? 1 : m_out.size();
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        ssize_t sent = ::send(m_fd, m_out.data(), n, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // A full socket leaves the bytes in m_out for the next call; any other error closes
            // the connection.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            Close("send failed");
            return;
        }
        m_out.erase(0, static_cast<std::size_t>(sent));
        if (m_server.Options().splitWrites) return;  // one byte per pass
    }
    if (m_out.empty() && m_closeWhenFlushed) {
        if (m_server.Options().dropWithReset) {
            // SO_LINGER with a zero timeout makes the close send a reset; otherwise shutdown ends
            // both directions in order.
            linger l{1, 0};  // a reset, not an orderly close
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else {
            ::shutdown(m_fd, SHUT_RDWR);
        }
        Close("dropped on purpose");
    }
}

void CClientConnection::OnReadable()
{
    char buf[8192];
    for (;;) {
        // A handler called below may have closed the socket, so the loop checks before each recv.
        if (m_fd < 0) return;
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            Close("receive failed");
            return;
        }
        if (n == 0) { Close("closed by the client"); return; }
        // ScriptInput can reach Session within this loop, and the reads after that go to the
        // envelope instead of the script.
        if (m_phase == Session) {
            m_envelope.Feed(buf, static_cast<std::size_t>(n));
        } else if (m_phase != Closing && m_phase != Closed) {
            m_script.append(buf, static_cast<std::size_t>(n));
            ScriptInput();
        }
        // A read that did not fill the buffer is taken as draining the socket, so the loop stops
        // without waiting for EAGAIN.
        if (static_cast<std::size_t>(n) < sizeof buf) break;
    }
    if (m_phase != Session) return;
    std::string text;
    unsigned tag = 0;
    for (;;) {
        // Every complete frame is decoded until only a partial one remains.
        CServerEnvelope::Result r = m_envelope.Next(text, tag);
        if (r == CServerEnvelope::Incomplete) break;
        if (r == CServerEnvelope::BadChecksum) {
            m_server.Note(Printf("client %d: checksum error", m_id));
            SendStatus(tag, 'K', "checksum error");
            // Both ends start their numbers again after a 'K'.
            m_sendSeq = 0;
            m_envelope.ResetExpected(0);
            continue;
        }
        if (r == CServerEnvelope::EnvelopeError) {
            m_server.Note(Printf("client %d: envelope error", m_id));
            // An envelope error gets an 'E' status, but unlike a checksum error it leaves both
            // sequence counters alone.
            SendStatus(tag, 'E', "envelope error");
            continue;
        }
        // A frame out of sequence is only noted and is still handled.
        if (r == CServerEnvelope::OutOfSequence) m_server.Note(Printf("client %d: frame out of sequence", m_id));
        // The logged number is that of the frame just taken, one below Expected() modulo 10000:
        // Expected 0 logs 9999.
        m_server.Log(m_id, '<', (m_envelope.Expected() + 9999) % 10000, tag, text);
        OnFrame(tag, text);
        // When a handler ends the session, the frames still buffered are left undecoded.
        if (m_phase != Session) break;
    }
}

// The server's side of the login script: question, answer, "SELECT:" and
// the greeting tag, then the subscriber prompt and the password.
void CClientConnection::ScriptInput()
{
    const CServerOptions& o = m_server.Options();
    // The cap is checked on every call and counts only bytes not yet consumed.
    if (m_script.size() > MaxScriptBytes) { Close("login script too long"); return; }
    switch (m_phase) {
    case Proxy: {
        // "CONNECT host:443 HTTP/1.0" and header lines up to an empty line.
        std::size_t end = m_script.find("\r\n\r\n");
        // Nothing happens until the whole header block has arrived.
        if (end == std::string::npos) return;
        std::string request = m_script.substr(0, end);
        m_script.erase(0, end + 4);
        std::string line = request.substr(0, request.find("\r\n"));
        std::string target;
        // The target lies between "CONNECT " and the next space: "CONNECT h:443 HTTP/1.0" gives
        // "h:443". Without a second space the rest of the line is taken.
        if (line.compare(0, 8, "CONNECT ") == 0) target = line.substr(8, line.find(' ', 8) - 8);
        m_server.Note(Printf("client %d: proxy request for %s", m_id, target.c_str()));
        // The target is recorded before any check, so refused requests are kept as well.
        m_server.ProxyTargets().push_back(target);
        if (m_server.Options().proxyDeny) {
            CloseAfter("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
            return;
        }
        // Any "host:port" is taken: the client's Server setting may carry
        // its own port.
        std::size_t colon = target.rfind(':');
        // It needs a non-empty host and one to five digits after the last colon, worth 1 to 65535:
        // "h:0" and "h:70000" fail. The five-digit limit keeps std::stol within range.
        bool portOk = colon != std::string::npos && colon > 0 && colon + 1 < target.size() &&
                      target.size() - colon - 1 <= 5 &&
                      target.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
                      std::stol(target.substr(colon + 1)) >= 1 && std::stol(target.substr(colon + 1)) <= 65535;
        if (!portOk) {
            CloseAfter("HTTP/1.0 400 Bad Request\r\n\r\n");
            return;
        }
        Write("HTTP/1.0 200 Connection established\r\n\r\n");
        Prompt();
        // Bytes sent right behind the CONNECT headers are handled at once by recursing into the
        // new phase.
        if (m_script.empty()) return;
        ScriptInput();
        return;
    }
    case Question:
    case Answer:
        // The answer is matched by bytes alone, with no line end required, and only once that many
        // bytes have arrived.
        if (m_script.size() < m_answerWanted.size()) return;
        if (m_script.compare(0, m_answerWanted.size(), m_answerWanted) != 0) {
            Write("\r\nWrong answer\r\n");
            m_closeWhenFlushed = true;
            m_phase = Closing;
            OnWritable();
            return;
        }
        m_script.erase(0, m_answerWanted.size());
        m_phase = Greeting;
        Write("\r\nSELECT:");
        // Fallthrough lets a client that sends answer, tag and password in one burst be served in
        // a single call.
        [[fallthrough]];
    case Greeting: {
        std::size_t cr = m_script.find('\r');
        if (cr == std::string::npos) return;
        std::string tag = m_script.substr(0, cr);
        m_script.erase(0, cr + 1);
        // The service tag, read up to the carriage return, must be exactly "KVTP"; anything else
        // gets a text refusal and a close.
        if (tag != "KVTP") {
            Write("\r\nUnknown service\r\n");
            m_closeWhenFlushed = true;
            m_phase = Closing;
            OnWritable();
            return;
        }
        m_phase = Password;
        Write("\r\nSubscriber: \x05");
        [[fallthrough]];
    }
    case Password: {
        std::size_t cr = m_script.find('\r');
        if (cr == std::string::npos) return;
        std::string password = m_script.substr(0, cr);
        m_script.erase(0, cr + 1);
        if (password != o.password) {
            m_server.Note(Printf("client %d: wrong password", m_id));
            // Answered only after a pause, so that passwords cannot be tried
            // by the thousand; input meanwhile is ignored.
            m_phase = Closing;
            m_script.clear();
            // A zero deadline switches the login timeout off; while m_rejectAtMs is set, Service
            // calls only Reject. A delay of 3000 ms rejects about three seconds later, and a delay
            // of zero or less rejects now.
            m_deadlineMs = 0;
            m_rejectAtMs = m_server.MonotonicMs() + std::max(0L, o.badPasswordDelayMs);
            if (o.badPasswordDelayMs <= 0) Reject();
            return;
        }
        StartSession();
        return;
    }
    default:
        return;
    }
}

void CClientConnection::StartSession()
{
    m_phase = Session;
    m_deadlineMs = 0;
    // The logon time is what Service measures dropAfterSeconds from.
    m_loggedOnMs = m_server.MonotonicMs();
    // Anything after the password is already framed.
    std::string rest = m_script;
    m_script.clear();
    m_server.Note(Printf("client %d logged on", m_id));
    // With oneSession, other sessions are ended before this one's greeting is sent.
    if (m_server.Options().oneSession) m_server.EndOtherSessions(m_id);
    // The greeting pads or cuts each string field to its width; the port's decimal text fills a
    // four-character field.
    SendFrame(0, Printf("HHI%-8.8s%-4.4s%3d5%-7.7s%-16.16s%-8.8s%-12.12s%03d%04d%04d%04d%04d%04d%04d%s",
                        "KVSTAND", Printf("%d", m_server.Port()).c_str(), 12, "0000000", "KVPDA-STANDIN",
                        "HANDLER1", "RT NEWS CHRT", 1, 120, 80, 40, 0, 0, 0, "1 stand-in"));
    if (!rest.empty()) {
        // The bytes after the password are fed to the envelope, and OnReadable then decodes them
        // as frames.
        m_envelope.Feed(rest.data(), rest.size());
        OnReadable();
    }
}

void CClientConnection::SendFrame(unsigned tag, const std::string& text)
{
    // Nothing is sent outside a session or on a closed socket, so callers need not check the phase
    // first.
    if (m_phase != Session || m_fd < 0) return;
    const CServerOptions& o = m_server.Options();
    std::string prefix;
    bool badSum = false, dotSum = false;
    for (const CServerFault& f : o.faults) {
        // Faults are keyed by the index of the frame about to be sent; several can hit the same
        // frame.
        if (f.frame != m_framesSent) continue;
        if (f.kind == "bad-checksum") badSum = true;
        else if (f.kind == "dot-checksum") dotSum = true;
        else if (f.kind == "out-of-sequence") m_sendSeq = (m_sendSeq + 1) % 10000;
        else if (f.kind == "sequence-wrap") m_sendSeq = 9999;
        else if (f.kind == "over-long") prefix += CServerEnvelope::Build(m_sendSeq, 0, "DQRN " + std::string(CServerEnvelope::MaxFrame + 100, 'X'));
        else if (f.kind == "junk-before-soh") prefix += "junk\r\n\x04\r";
        else if (f.kind == "envelope-error") prefix += std::string("\x01" "12\x04\r", 5);
        else if (f.kind == "unknown-class") {
            // These extra frames are full, numbered frames, so each one takes a sequence number
            // ahead of the real frame.
            prefix += CServerEnvelope::Build(m_sendSeq, 0, "XYZ unknown");
            m_sendSeq = (m_sendSeq + 1) % 10000;
        } else if (f.kind == "unknown-subletter") {
            prefix += CServerEnvelope::Build(m_sendSeq, 0, "DQRZ unknown");
            m_sendSeq = (m_sendSeq + 1) % 10000;
        }
    }
    std::string frame = CServerEnvelope::Build(m_sendSeq, tag, text);
    // The checksum's two characters are taken to sit fourth and third from the end of the built
    // frame; the two faults overwrite them there.
    std::size_t sum = frame.size() - 4;
    if (badSum) frame[sum] = frame[sum] == '0' ? '1' : '0';
    if (dotSum) frame[sum] = frame[sum + 1] = '.';
    m_server.Log(m_id, '>', m_sendSeq, tag, text);
    // Numbers wrap at 10000: after 9999 comes 0, which is why "sequence-wrap" sets 9999.
    m_sendSeq = (m_sendSeq + 1) % 10000;
    ++m_framesSent;
    Write(prefix + frame);
    // With dropAfterFrames 3 the connection closes once the third frame has been flushed; the
    // phase check skips this when Write has already closed it.
    if (o.dropAfterFrames >= 0 && m_framesSent >= o.dropAfterFrames && m_phase == Session) {
        m_phase = Closing;
        m_closeWhenFlushed = true;
        OnWritable();
    }
}

void CClientConnection::SendStatus(unsigned tag, char code, const std::string& text)
{
    // The text is padded or cut to 40 characters after the one-letter code.
    SendFrame(tag, Printf("HKK%c%-40.40s", code, text.c_str()));
}

void CClientConnection::Reject()
{
    m_rejectAtMs = 0;
    // The phase is briefly Session only because SendFrame refuses anything else. With
    // badPasswordClose the connection closes without the status.
    m_phase = Session;  // so that the status goes out framed
    if (!m_server.Options().badPasswordClose) SendStatus(0, 'A', "access denied");
    m_phase = Closing;
    m_closeWhenFlushed = true;
    OnWritable();
}

void CClientConnection::Service(std::int64_t nowMs)
{
    const CServerOptions& o = m_server.Options();
    if (m_phase == Closed) return;
    // While a rejection is pending nothing else runs, not even flushing, until it is due.
    if (m_rejectAtMs > 0) {
        if (nowMs >= m_rejectAtMs) Reject();
        return;
    }
    if (m_phase != Session && m_deadlineMs > 0 && nowMs > m_deadlineMs) {
        Close("login script timed out");
        return;
    }
    // With dropAfterSeconds 5 the session closes at the first call at least 5000 ms after logon.
    if (m_phase == Session && o.dropAfterSeconds >= 0 && m_loggedOnMs >= 0 &&
        nowMs - m_loggedOnMs >= o.dropAfterSeconds * 1000) {
        m_phase = Closing;
        m_closeWhenFlushed = true;
        OnWritable();
        return;
    }
    if (m_phase == Session) PumpDownloads();
    // Retrying the flush here keeps splitWrites and a slow socket moving without a writable event.
    if (!m_out.empty()) OnWritable();
}

void CClientConnection::OnFrame(unsigned tag, const std::string& text)
{
    if (text.size() < 3) {
        SendStatus(tag, 'C', Printf("unknown message class (%-3.3s)", text.c_str()));
        return;
    }
    std::string cls = text.substr(0, 3);
    char sub = text.size() > 3 ? text[3] : 0;
    // HNI identifies the client: its length, the '5' at offset 16, a fixed product text at 24 and
    // five digits at 11 to 15 are checked.
    if (cls == "HNI") {
        // user 8, number 5, '5', identity 7, product 8, version 12, language, platform
        bool ok = text.size() >= 45 && text[16] == '5' && text.compare(24, 5, "KVPDA") == 0;
        for (int i = 11; ok && i < 16; ++i) ok = text[i] >= '0' && text[i] <= '9';
        if (!ok) {
            SendStatus(tag, 'A', "client identification refused");
            m_phase = Closing;
            m_closeWhenFlushed = true;
            OnWritable();
            return;
        }
        // An accepted client gets the time and then the optional notice; a refused one gets an 'A'
        // status and a close after flushing.
        SendTime();
        if (!m_server.Options().notice.empty()) SendNotice(m_server.Options().notice);
    } else if (cls == "RFV") {
        OnFileQuery(tag, text.substr(3));
    } else if (cls == "RDL") {
        OnDownload(tag, text);
    } else if (cls == "RCD") {
        OnCancel(text);
    } else if (cls == "HKK") {
        // The client's own status replies are only recorded.
    } else if (cls == "RQR") {
        switch (sub) {
        case 'F': OnSecurityRequest(tag, text); break;
        case 'R': OnNewsList(tag, text); break;
        case 'M': OnNewsStory(tag, text); break;
        case 'E': OnNewsSearch(tag, text); break;
        case 'C': OnCompanyInfo(tag, text); break;
        case 'H': OnSeriesRequest(tag, text); break;
        // Other sub-letters of a handled class are ignored silently, with no 'C' status.
        default: break;  // known class, sub-letter not served
        }
    } else if (cls == "RAR") {
        if (sub == 'N') OnNewsRegistration(text);
        else OnRegistration(tag, text);
    } else if (cls == "RDR") {
        OnRelease(text);
    } else {
        // Classes in this list are dropped with no reply; any class neither handled above nor
        // listed gets the 'C' status.
        static const char* known[] = {"DSD", "DSL", "DUP", "DQR", "GCN", "GDC", "GDR", "GDT", "GSA", "GSL",
                                      "HDC", "HDR", "HHI", "HOK", "HPG", "RCL", "RRT", "RSA", "RSQ", "RUC",
                                      "IUP", "RFD", "BOF", "DFT", "EOF", "DFV", "BOD", "DDT", "EOD"};
        for (const char* k : known) if (cls == k) return;  // not for a server to answer
        SendStatus(tag, 'C', Printf("unknown message class (%3.3s)", cls.c_str()));
    }
}

// ---- time ----

void CClientConnection::SendTime()
{
    // The time is sent in UTC: Now() = 0 gives "DUP T01011970000000", day, month, year, then
    // hours, minutes and seconds.
    if (m_phase != Session || m_server.Options().noTime) return;
    std::time_t t = static_cast<std::time_t>(m_server.Now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    SendFrame(0, Printf("DUP%cT%02d%02d%04d%02d%02d%02d", ' ', tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                        tm.tm_hour, tm.tm_min, tm.tm_sec));
}

// ---- files ----

bool CClientConnection::LoadFile(const std::string& name, std::string& path, std::string& content, bool* expanded)
{
    if (expanded) *expanded = false;
    // An empty resolved path counts as no file, just like a failed read.
    path = CDataFolder::Resolve(m_server.Options().dataDir, name);
    if (path.empty() || !CDataFolder::ReadAll(path, content)) {
        m_server.Note(Printf("client %d: no file %s", m_id, name.c_str()));
        return false;
    }
    std::size_t slash = name.find_last_of("\\/");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only names whose base begins with "kvsymbols." (any case), has more after it and contains no
    // ".menu" are expanded from market data: "KVSymbols.HK" is, "kvsymbols.menu" is not.
    if (base.size() > 10 && ContainsNoCase(base.substr(0, 10), "kvsymbols.") && !ContainsNoCase(base, ".menu")) {
        std::string filled = m_server.Market().Expand(content);
        // expanded reports only whether expansion changed the text.
        if (expanded) *expanded = filled != content;
        content = std::move(filled);
    }
    return true;
}

bool CClientConnection::AnnounceFile(unsigned tag, const std::string& name)
{
    const CServerOptions& o = m_server.Options();
    std::string path, content;
    bool expanded = false;
    if (!LoadFile(name, path, content, &expanded)) return false;
    // A fixed fileTime option overrides the file's modification time for every file.
    long long t = o.fileTime >= 0 ? o.fileTime : CDataFolder::ModifiedTime(path);
    // A symbol file with this month's contracts is new when the month is.
    if (expanded && o.fileTime < 0) t = std::max<long long>(t, m_server.Market().MonthStart());
    // Both numbers are right-aligned in ten characters ahead of the name; the size is the
    // announced one, which "huge-size" changes.
    SendFrame(tag, Printf("DFV%10lld%10u%s", t, AnnouncedSize(content), name.c_str()));
    return true;
}

bool CClientConnection::HasFault(const char* kind) const
{
    for (const CServerFault& f : m_server.Options().faults)
        if (f.kind == kind) return true;
    return false;
}

unsigned CClientConnection::AnnouncedSize(const std::string& content) const
{
    // "huge-size": every file is said to be 4 GiB - 1 bytes long.
    return HasFault("huge-size") ? 0xFFFFFFFFu : static_cast<unsigned>(content.size());
}

void CClientConnection::OnFileQuery(unsigned tag, const std::string& name)
{
    bool found = AnnounceFile(tag, name);
    // Nothing asks for the product list: it is offered once the reference
    // files have been asked for.
    const bool rankMenu = found && name.size() >= 7 && ContainsNoCase(name.substr(name.size() - 7), "main.rk");
    if (rankMenu && !m_lmeOffered && m_server.Options().offerLme) {
        m_lmeOffered = true;
        // These unasked files go out with tag 0; each set is offered at most once per connection.
        AnnounceFile(0, "LME.conf");
    }
    // Nor for the other rank menus: the server offers them with the first.
    if (rankMenu && !m_rankMenusOffered) {
        m_rankMenusOffered = true;
        for (const char* menu : {"kvppc\\MainSGX.rk", "kvppc\\MainMy.rk", "kvppc\\MainWt.rk"}) AnnounceFile(0, menu);
    }
}

void CClientConnection::OnDownload(unsigned tag, const std::string& text)
{
    // "RDL%10u%s": offset, name
    if (text.size() < 14) return;
    long offset = FieldNumber(text, 3, 10);
    std::string name = text.substr(13);
    std::string path;
    Transfer t;
    if (!LoadFile(name, path, t.content)) return;
    // A transfer number that no open transfer holds.
    for (int i = 0; i < 100; ++i) {
        unsigned n = (m_nextTransfer + static_cast<unsigned>(i)) % 100;
        bool used = false;
        for (const Transfer& o : m_transfers) used = used || o.number == n;
        if (!used) { t.number = n; break; }
        if (i == 99) return;  // a hundred open transfers: refuse quietly
    }
    m_nextTransfer = (t.number + 1) % 100;
    t.name = name;
    // Under "huge-size" the file is sent over and over up to its announced size.
    t.length = t.content.empty() ? 0 : AnnouncedSize(t.content);
    // A negative offset starts at 0, and one past the end is cut to the length, which gives an
    // immediate EOD.
    t.offset = offset < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(offset), t.length);
    t.counter = '0';
    SendFrame(tag, Printf("BOD%02u%010u%010u%s", t.number, AnnouncedSize(t.content), 0u, name.c_str()));
    m_transfers.push_back(std::move(t));
}

void CClientConnection::OnCancel(const std::string& text)
{
    // An unknown number is ignored.
    unsigned n = static_cast<unsigned>(FieldNumber(text, 3, 2));
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if (it->number == n) { m_transfers.erase(it); return; }
    }
}

// One block of each open transfer per pass, round robin, while the socket
// keeps up.
void CClientConnection::PumpDownloads()
{
    const CServerOptions& o = m_server.Options();
    // The front transfer sends one block and goes to the back of the queue, so open transfers take
    // turns.
    while (!m_transfers.empty() && m_phase == Session && m_out.size() < OutHighWater) {
        Transfer t = std::move(m_transfers.front());
        m_transfers.pop_front();
        if (t.offset >= t.length) {
            SendFrame(0, Printf("EOD%02u", t.number));
            continue;
        }
        // With blockSize 512, length 1300 and offset 1024, this block has 276 bytes, and the next
        // turn sends EOD.
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(o.blockSize), t.length - t.offset);
        char counter = t.counter;
        for (const CServerFault& f : o.faults) {
            // One block of the first download goes out with a counter one ahead.
            if (f.kind == "block-counter" && !m_counterFaultDone && t.offset > 0) {
                counter = counter == '9' ? '0' : static_cast<char>(counter + 1);
                m_counterFaultDone = true;
            }
        }
        std::string text = Printf("DDT%02u%c%03u", t.number, counter, static_cast<unsigned>(n));
        // The modulo repeats the content, so a transfer whose announced length exceeds the file is
        // filled by sending it again.
        for (std::size_t i = 0; i < n; ++i) text += t.content[(t.offset + i) % t.content.size()];
        SendFrame(0, text);
        t.offset += n;
        // The block counter runs '0' to '9' and then starts again at '0'.
        t.counter = t.counter == '9' ? '0' : static_cast<char>(t.counter + 1);
        m_transfers.push_back(std::move(t));
    }
}

// ---- security records and field values ----

void CClientConnection::OnSecurityRequest(unsigned tag, const std::string& text)
{
    std::string symbol = Trim(Field(text, 4, 10));
    // Silent symbols get no reply at all, not even a status.
    if (IsSilent(symbol)) return;
    for (const std::string& b : m_server.Options().barred) {
        if (b == symbol) { SendStatus(tag, 'S', "symbol not available: " + symbol); return; }
    }
    const CServerSymbol* s = m_server.Market().Find(symbol);
    if (!s) { SendStatus(tag, 'N', "symbol not found: " + symbol); return; }
    SendFrame(tag, "DQRF" + m_server.Market().SecurityRecord(*s, symbol));
}

std::string CClientConnection::CurrentValue(const Registration& reg) const
{
    // A barred symbol reads as an empty value, so its registrants see it blank.
    for (const std::string& b : m_server.Options().barred) if (b == reg.symbol) return {};
    switch (reg.kind) {
    case RegBase: return m_server.Market().Value(reg.symbol, reg.code);
    case RegRecord: return m_server.Market().RecordText(reg.record);
    case RegFile: return m_server.Market().FileValue(reg.symbol, reg.number);
    }
    return {};
}

// "RAR%c%5hu%-10.10s%s.": sub-letter, first id, symbol or record key, list.
void CClientConnection::OnRegistration(unsigned tag, const std::string& text)
{
    // The message must end in '.'; shorter or unterminated ones are ignored.
    if (text.size() < 20 || text.back() != '.') return;
    char sub = text[3];
    if (sub != 'i' && sub != 'x') return;
    long first = FieldNumber(text, 4, 5);
    std::string key = Field(text, 9, 10);
    std::string list = text.substr(19, text.size() - 20);  // exactly one '.' ends it
    std::vector<std::pair<unsigned, std::string>> items;
    // The current value is stored as last, so PushUpdates reports only later changes. Silent
    // symbols are registered but never reported, and a reused id replaces its old registration.
    auto add = [&](unsigned id, Registration reg) {
        reg.last = CurrentValue(reg);
        if (!IsSilent(reg.symbol)) items.emplace_back(id, reg.last);
        m_regs[id] = std::move(reg);
    };
    if (sub == 'x') {
        std::string symbol = Trim(key);
        // Each three digits is a file number: list "001002" registers file numbers 1 and 2 under
        // ids first and first + 1.
        for (std::size_t k = 0; k + 3 <= list.size(); k += 3) {
            Registration r{RegFile, symbol};
            r.number = static_cast<int>(FieldNumber(list, k, 3));
            // Ids wrap to 16 bits: first 65535 plus one gives id 0.
            add(static_cast<unsigned>(first + static_cast<long>(k / 3)) & 0xFFFF, r);
        }
    } else if (!key.empty() && key[0] == '#') {
        long record = FieldNumber(key, 1, 9);
        long count = FieldNumber(list, 0, list.size());
        // A count out of range or not a number registers nothing.
        if (count < 0 || count > 2000) count = 0;
        for (long k = 0; k < count; ++k) {
            Registration r{RegRecord, key};
            r.record = record + k;
            add(static_cast<unsigned>(first + k) & 0xFFFF, r);
        }
    } else {
        std::string symbol = Trim(key);
        // Each character of the list is one field code, and each gets the next id.
        for (std::size_t k = 0; k < list.size(); ++k) {
            Registration r{RegBase, symbol};
            r.code = list[k];
            add(static_cast<unsigned>(first + static_cast<long>(k)) & 0xFFFF, r);
        }
    }
    (void)tag;
    // All new values go out as one 'L' reply; an empty list sends nothing.
    SendValues('L', items);
}

// "RDR%c%5hu%s": sub-letter, first id, count.
void CClientConnection::OnRelease(const std::string& text)
{
    if (text.size() < 10) return;
    long first = FieldNumber(text, 4, 5);
    long count = FieldNumber(text, 9, text.size() - 9);
    // The cap of 65536 covers the whole id space, and ids that are not registered are simply
    // skipped.
    for (long k = 0; k < count && k < 65536; ++k) m_regs.erase(static_cast<unsigned>(first + k) & 0xFFFF);
}

// "DUP%ci%05hu%c%s~.": items of id, a spare character and the value, each
// ended by '~'; the message ends with '.'. With values by symbol, base fields
// go as "DUP%cI%-10.10s" and items of code, spare character and value in
// 20 characters ('.' cannot be a code there: it ends the items).
void CClientConnection::SendValues(char flag, const std::vector<std::pair<unsigned, std::string>>& items)
{
    std::string text;
    auto flush = [&]() {
        if (text.empty()) return;
        // The list is sent with the '.' that ends it, and only if it holds an item, so an empty
        // update sends no frame.
        SendFrame(0, Printf("DUP%ci", flag) + text + ".");
        text.clear();
    };
    std::map<std::string, std::string> bySymbol;
    for (const auto& [id, value] : items) {
        auto reg = m_regs.find(id);
        if (m_server.Options().valuesBySymbol && reg != m_regs.end() && reg->second.kind == RegBase &&
            reg->second.code != '.') {
            // Each symbol item takes 22 characters (code, spare character, 20-character value), so
            // one frame carries at most 100 of them, 2200 characters.
            bySymbol[reg->second.symbol] += Printf("%c %-20.20s", reg->second.code, value.c_str());
            continue;
        }
        // A '~' ends a value only before a digit or '.'; only such a one is
        // changed, so Big5 text whose second byte is '~' travels whole.
        std::string v = value;
        for (std::size_t i = 0; i + 1 < v.size(); ++i) {
            // "a~1" goes out as "a-1"; "b~x" is left as it is.
            if (v[i] == '~' && ((v[i + 1] >= '0' && v[i + 1] <= '9') || v[i + 1] == '.')) v[i] = '-';
        }
        std::string item = Printf("%05u ", id) + v + "~";
        // A frame is closed before an item would take it past MaxValueText; an item never waits
        // behind an empty frame.
        if (!text.empty() && text.size() + item.size() > MaxValueText) flush();
        text += item;
    }
    flush();
    for (const auto& [symbol, list] : bySymbol) {
        for (std::size_t at = 0; at < list.size(); at += 22 * 100)
            SendFrame(0, Printf("DUP%cI%-10.10s", flag, symbol.c_str()) + list.substr(at, 22 * 100) + ".");
    }
}

void CClientConnection::PushUpdates()
{
    if (m_phase != Session || m_regs.empty()) return;
    std::vector<std::pair<unsigned, std::string>> items;
    // Only values that changed since the last report are sent, and last is updated at once, so
    // each change goes out once.
    for (auto& [id, reg] : m_regs) {
        if (IsSilent(reg.symbol)) continue;
        std::string v = CurrentValue(reg);
        if (v != reg.last) {
            reg.last = v;
            items.emplace_back(id, v);
        }
    }
    SendValues('U', items);
    // With tradePairs every ';' field's last value is sent again after the changes, so a changed
    // trade value goes out twice.
    if (m_server.Options().tradePairs) RepeatTrades();
}

void CClientConnection::RepeatTrades()
{
    if (m_phase != Session) return;
    std::vector<std::pair<unsigned, std::string>> items;
    for (auto& [id, reg] : m_regs)
        if (reg.kind == RegBase && reg.code == ';' && !IsSilent(reg.symbol) && !reg.last.empty()) items.emplace_back(id, reg.last);
    SendValues('U', items);
}

void CClientConnection::SendNotice(const std::string& text)
{
    // The text is appended outside Printf, so it is not cut at 511 characters; it is limited to
    // 1999.
    SendFrame(0, "DQRN " + text.substr(0, 1999));
}

void CClientConnection::EndAsDouble()
{
    if (m_phase != Session) return;
    // The notice goes out framed before the close, which follows only after the output is flushed.
    SendNotice("double login: this subscriber logged on elsewhere");
    m_phase = Closing;
    m_closeWhenFlushed = true;
    OnWritable();
}

void CClientConnection::SendText(unsigned tag, const std::string& text)
{
    // This passes straight to SendFrame, so outside a session the text is dropped.
    SendFrame(tag, text);
}

bool CClientConnection::IsSilent(const std::string& symbol) const
{
    // Symbols must match exactly, including case and spaces.
    for (const std::string& s : m_server.Options().silent) if (s == symbol) return true;
    return false;
}

// ---- news ----

void CClientConnection::OnNewsRegistration(const std::string& text)
{
    // "RARN%03d%s": number, then the language letter and the group "000".
    char language = text.size() > 7 ? text[7] : 'E';
    // A missing letter means English, and any letter other than 'E' turns Chinese on; neither flag
    // is cleared here.
    if (language == 'E') m_newsE = true;
    else m_newsC = true;
}

namespace {
std::string HeadlineFields(const CServerHeadline& h)
{
    // time, group, code, kind, search text '*' headline
    std::string search = h.search.substr(0, 100);
    // '*' separates the search text from the headline, so any '*' in the search text becomes a
    // space.
    for (char& c : search) if (c == '*') c = ' ';
    // Group modulo 1000 keeps it to three digits; the search text and the headline are each cut to
    // 100 bytes.
    return Printf("%010lld%03d%-6.6s%c", static_cast<long long>(h.time), h.group % 1000, h.code.c_str(), h.kind) + search +
           "*" + h.headline.substr(0, 100);
}

bool SameLanguage(char asked, char have)
{
    // A request that is not 'E' accepts 'C' headlines: 'S' finds 'C' items, while 'E' finds only
    // 'E' ones.
    return asked == have || (asked != 'E' && have == 'C');
}
}

// "RQRR%010d%c%c%-10.10s": since, language, 'G', group.
void CClientConnection::OnNewsList(unsigned tag, const std::string& text)
{
    long long since = FieldNumber(text, 4, 10);
    char language = text.size() > 14 ? text[14] : 'E';
    int group = static_cast<int>(FieldNumber(text, 16, 10));
    // The headlines after the time, up to the end of its Hong Kong day.
    long long dayEnd = (since + 8 * 3600) / 86400 * 86400 - 8 * 3600 + 86400;
    // When since is itself a Hong Kong midnight, a headline at that exact second is included as
    // well.
    bool atMidnight = (since + 8 * 3600) % 86400 == 0;
    std::vector<const CServerHeadline*> list;
    for (const CServerHeadline& h : m_server.News().Items()) {
        if (!SameLanguage(language, h.language)) continue;
        // Group 0 takes every group.
        if (group != 0 && h.group != group) continue;
        bool after = atMidnight ? h.time >= since : h.time > since;
        if (after && h.time < dayEnd) list.push_back(&h);
    }
    if (m_server.Options().newsNewestFirst) std::reverse(list.begin(), list.end());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Only the last headline carries 'Y'; when nothing matches, no frame is sent.
        char end = i + 1 == list.size() ? 'Y' : 'N';
        SendFrame(tag, Printf("DQRR%c%c", end, list[i]->language) + HeadlineFields(*list[i]));
    }
}

void CClientConnection::PushHeadline(char language, std::size_t index)
{
    if (m_phase != Session) return;
    // Headlines are pushed only in a language the client registered for, English or Chinese.
    if ((language == 'E' && !m_newsE) || (language != 'E' && !m_newsC)) return;
    const CServerHeadline& h = m_server.News().Items()[index];
    SendFrame(0, Printf("DUP%cN%c", 'U', h.language) + HeadlineFields(h));
}

// "RQRM%c%010d%03d%-6.6s": language, time, group, code.
void CClientConnection::OnNewsStory(unsigned tag, const std::string& text)
{
    char language = text.size() > 4 ? text[4] : 'E';
    long long time = FieldNumber(text, 5, 10);
    int group = static_cast<int>(FieldNumber(text, 15, 3));
    std::string code = Trim(Field(text, 18, 6));
    const CServerHeadline* h = m_server.News().FindStory(language, time, group, code);
    // When the story is not found, the reply says "No story." under the letter the client asked
    // with.
    std::string body = h ? h->headline + "\n\n" + h->story : std::string("No story.");
    char letter = h ? (h->language == 'E' ? 'E' : 'C') : language;
    // A story asked for in simplified Chinese ('S') goes in Big5 with 'C':
    // the client turns Big5 into GB2312 itself, without loss.
    SendFrame(tag, Printf("DQRM%c%010lld%03d%-6.6s", letter, time, group % 1000, code.c_str()) + body.substr(0, 8100));
}

namespace {
// Whether needle occurs in hay at a character boundary of 8-bit Chinese
// text (a byte from 0x81 on leads a two-byte character), ASCII letters
// compared without regard to case.
bool FindText(const std::string& hay, const std::string& needle)
{
    if (needle.empty()) return true;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    for (std::size_t i = 0; i + needle.size() <= hay.size();) {
        std::size_t k = 0;
        while (k < needle.size() &&
               lower(static_cast<unsigned char>(hay[i + k])) == lower(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == needle.size()) return true;
        // A byte from 0x81 up moves the start past two bytes, so a match never begins on the
        // second byte of a character.
        i += static_cast<unsigned char>(hay[i]) >= 0x81 ? 2 : 1;
    }
    return false;
}

// Exact ('E'): the keyword as one phrase; all words ('A'); any word ('O').
bool MatchesKeyword(const std::string& hay, const std::string& keyword, char logic)
{
    std::string phrase = Trim(keyword);
    if (phrase.empty()) return true;
    // Any logic letter other than 'E' or 'O' is treated as all words.
    if (logic == 'E') return FindText(hay, phrase);
    std::vector<std::string> words;
    std::string w;
    for (char c : phrase + " ") {
        // Runs of spaces give no empty words.
        if (c == ' ') { if (!w.empty()) words.push_back(w); w.clear(); }
        else w.push_back(c);
    }
    bool any = false, all = true;
    for (const std::string& word : words) {
        bool hit = FindText(hay, word);
        any = any || hit;
        all = all && hit;
    }
    return logic == 'O' ? any : all;
}
}

// "RQRE%-10.10d%-10.10d%c%3.3hd%c%c%s": from, to, language, count, logic, target, keywords.
// Results go newest first, at most count of them; none at all when nothing
// matches. A Chinese keyword is matched in the Big5 text and, as GB2312, in
// the same text in simplified characters; results are always sent in Big5.
void CClientConnection::OnNewsSearch(unsigned tag, const std::string& text)
{
    long long from = FieldNumber(text, 4, 10), to = FieldNumber(text, 14, 10);
    char language = text.size() > 24 ? text[24] : 'E';
    long count = FieldNumber(text, 25, 3);
    char logic = text.size() > 28 ? text[28] : 'A';
    char target = text.size() > 29 ? text[29] : 'H';
    std::string keys = text.size() > 30 ? text.substr(30, 100) : std::string();
    // A "to" of zero or less means no upper time limit.
    if (to <= 0) to = 0x7FFFFFFF;
    long sent = 0;
    const auto& items = m_server.News().Items();
    // A count of zero or a missing count sends nothing.
    for (auto it = items.rbegin(); it != items.rend() && sent < count; ++it) {
        const CServerHeadline& h = *it;
        if (!SameLanguage(language, h.language) || h.time < from || h.time > to) continue;
        auto haystack = [&](const std::string& headline, const std::string& story) {
            // 'S' searches the search text, 'B' the headline and story, and anything else the
            // headline alone.
            return target == 'S' ? h.search : target == 'B' ? headline + " " + story : headline;
        };
        // The simplified text is tried only for non-English items that have one.
        bool match = MatchesKeyword(haystack(h.headline, h.story), keys, logic) ||
                     (h.language != 'E' && !h.headlineGb.empty() &&
                      MatchesKeyword(haystack(h.headlineGb, h.storyGb), keys, logic));
        if (!match) continue;
        SendFrame(tag, Printf("DQRE%c%c", 'N', h.language) + HeadlineFields(h));
        ++sent;
    }
}

// "RQRC%c%-10.10s": language, symbol. The text goes in pieces; the last
// carries 'Y'.
void CClientConnection::OnCompanyInfo(unsigned tag, const std::string& text)
{
    char language = text.size() > 4 ? text[4] : 'E';
    std::string symbol = Trim(Field(text, 5, 10));
    std::string body = m_server.Market().CompanyText(symbol, language == 'E' ? 'E' : 'C');
    // An empty body is replaced, so at least one piece always goes out.
    if (body.empty()) body = language == 'E' ? "No company information.\n" : "No company information.\n";
    const std::size_t piece = 200;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        // A body of 450 bytes goes out as pieces at 0, 200 and 400; the last, 50 bytes long,
        // carries 'Y'.
        bool last = at + piece >= body.size();
        char letter = last ? 'Y' : (language == 'E' ? 'E' : 'C');
        SendFrame(tag, Printf("DQRC%c%-10.10s", letter, symbol.c_str()) + body.substr(at, piece));
    }
}

// "RQRH" and the request text of the chart data manager.
void CClientConnection::OnSeriesRequest(unsigned tag, const std::string& text)
{
    int slot = -1;
    // Every text from the series builder goes out as a DQRH frame under the request's tag; slot is
    // not used here.
    for (const std::string& t :
         CSeriesReply::Build(m_server.Market(), text.substr(4), m_server.Now(), slot, m_server.Options().tradePairs))
        SendFrame(tag, "DQRH" + t);
}
