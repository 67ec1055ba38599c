/*
 * Sends every kind of request and buffers one reply at a time for the session classes. Each sender
 * resets the shared m_request with its record type and the current tag, fills the body, and passes
 * it to the codec through SendRecord. PeekReply reads at most one reply into m_reply and sets
 * m_bFull; GetReply copies that reply out and clears the flag. Two lookup tables outlive single
 * calls: m_queried holds the base names of file queries, and m_companyAsked holds the company
 * symbols asked for.
 */
#include "net/SessionBase.h"

#include "net/NetFiles.h"
#include "net/WireCodec.h"

#include <cstdio>
#include <cstring>

CSessionBase::CSessionBase(WORD tag, CWireCodec* codec) : m_pCodec(codec), m_nTag(tag) {}

CSessionBase::~CSessionBase() = default;

void CSessionBase::DispatchReplies() { DrainReplies(); }

void CSessionBase::DrainReplies() {
    // Each pass copies one reply into m_request and drops it. The loop stops when the codec has
    // nothing more to give, so the empty body is intended.
    while (GetReply(m_request)) {
    }
}

int CSessionBase::PeekReply() {
    // A reply that is already buffered is returned again without a new read, so repeated peeks see
    // the same record until GetReply takes it.
    if (m_bFull) return 1;
    if (!m_pCodec) return 0;
    if (!m_pCodec->Receive(m_reply)) return 0;
    m_nTag = m_reply.GetTag();
    m_bFull = 1;
    return 1;
}

int CSessionBase::GetReply(CWireRecord& out) {
    if (!PeekReply()) return 0;
    // The copy is skipped when the caller passes the buffer itself.
    if (&out != &m_reply) out = m_reply;
    m_bFull = 0;
    return 1;
}

bool CSessionBase::WasQueried(const std::string& baseName, std::string* spelling) const {
    // The key is the lower-case base name, so "MAIN.RK" matches a query for "Main.rk". The stored
    // value is the spelling the client used.
    auto it = m_queried.find(NetFiles::Lower(baseName));
    if (it == m_queried.end()) return false;
    if (spelling) *spelling = it->second;
    return true;
}

int CSessionBase::SendRecord(CWireRecord& record) {
    // Without a codec the request reports 0, just as when the send ring is full.
    if (!m_pCodec) return 0;
    return m_pCodec->Send(record);
}

int CSessionBase::SendIdentification(const char* user, long number, const char* identity, const char* product,
                                     const char* version, char language, const char* platform) {
    CWireRecord& r = m_request;
    r.Reset(WT_HNI, GetRequestTag());
    auto& b = r.Body<WireHNI>();
    WireCopyText(b.user, sizeof b.user, user);
    b.number = static_cast<LONG>(number);
    WireCopyText(b.identity, sizeof b.identity, identity);
    WireCopyText(b.product, sizeof b.product, product);
    WireCopyText(b.version, sizeof b.version, version);
    b.lang = language;
    WireCopyText(b.platform, sizeof b.platform, platform);
    return SendRecord(r);
}

int CSessionBase::SendFieldRegistration(WORD firstId, const char* key, const char* list, char kind) {
    CWireRecord& r = m_request;
    // Kind 'I' gives WT_RAR_x with sub 'x'. Any other kind, such as 'i' or 'K', gives WT_RAR_i
    // with sub 'i'.
    r.Reset(kind == 'I' ? WT_RAR_x : WT_RAR_i, GetRequestTag());
    auto& b = r.Body<WireRAR>();
    b.sub = kind == 'I' ? 'x' : 'i';
    b.id = firstId;
    WireCopyText(b.key, sizeof b.key, key);
    WireCopyText(b.list, sizeof b.list, list);
    return SendRecord(r);
}

int CSessionBase::SendNewsRegistration(BYTE number, const char* text) {
    CWireRecord& r = m_request;
    r.Reset(WT_RARN, GetRequestTag());
    auto& b = r.Body<WireRARN>();
    b.letter = 'N';
    b.number = number;
    WireCopyText(b.text, sizeof b.text, text);
    return SendRecord(r);
}

int CSessionBase::SendFieldDeregistration(WORD firstId, WORD count) {
    CWireRecord& r = m_request;
    r.Reset(WT_RDR_i, GetRequestTag());
    auto& b = r.Body<WireRDR>();
    b.sub = 'i';
    b.id = firstId;
    // The count is sent as decimal text, for example 25 becomes "25". snprintf cuts it to the
    // field and always ends it with a terminator.
    std::snprintf(b.count, sizeof b.count, "%hu", count);
    return SendRecord(r);
}

int CSessionBase::SendNewsBodyRequest(char language, LONG newsTime, WORD group, const char* code) {
    CWireRecord& r = m_request;
    r.Reset(WT_RQRM, GetRequestTag());
    auto& b = r.Body<WireRQRM>();
    b.lang = language;
    b.time = newsTime;
    b.group = group;
    WireCopyText(b.code, sizeof b.code, code);
    return SendRecord(r);
}

int CSessionBase::SendHistoryRequest(const char* text) {
    CWireRecord& r = m_request;
    r.Reset(WT_RQRH, GetRequestTag());
    // The history text may fill the frame text except for its last four bytes.
    WireCopyText(r.Body<WireText>().text, kMaxFrameText - 4, text);
    return SendRecord(r);
}

int CSessionBase::SendSecurityRequest(const char* symbol) {
    CWireRecord& r = m_request;
    r.Reset(WT_RQRF, GetRequestTag());
    WireCopyText(r.Body<WireRQRF>().symbol, sizeof(WireRQRF::symbol), symbol);
    return SendRecord(r);
}

int CSessionBase::SendNewsListRequest(int group, char ch, LONG number) {
    CWireRecord& r = m_request;
    r.Reset(WT_RQRR, GetRequestTag());
    auto& b = r.Body<WireRQRR>();
    b.lastTime = number;
    b.lang = ch;
    b.groupLetter = 'G';
    // The group is zero-padded to three digits, for example 7 becomes "007". Longer numbers are
    // cut to the field.
    std::snprintf(b.group, sizeof b.group, "%03d", group);
    return SendRecord(r);
}

int CSessionBase::SendCompanyInfoRequest(char language, const char* symbol) {
    CWireRecord& r = m_request;
    r.Reset(WT_RQRC, GetRequestTag());
    auto& b = r.Body<WireRQRC>();
    b.lang = language;
    WireCopyText(b.symbol, sizeof b.symbol, symbol);
    // The reply names the symbol without trailing blanks, as sent here.
    std::string asked = b.symbol;
    while (!asked.empty() && asked.back() == ' ') asked.pop_back();
    // An empty or all-blank symbol is still sent but is not remembered.
    if (!asked.empty()) {
        // Requests the server never answered do not pile up.
        if (m_companyAsked.size() >= kMaxCompanyRequests) m_companyAsked.erase(m_companyAsked.begin());
        m_companyAsked.insert(asked);
    }
    return SendRecord(r);
}

int CSessionBase::SendNewsSearchRequest(LONG from, LONG to, char ch, SHORT count, char logic, char target,
                                        const char* keyword) {
    CWireRecord& r = m_request;
    r.Reset(WT_RQRE, GetRequestTag());
    auto& b = r.Body<WireRQRE>();
    b.from = from;
    b.to = to;
    b.lang = ch;
    b.count = count;
    b.logic = logic;
    b.target = target;
    WireCopyText(b.keyword, sizeof b.keyword, keyword);  // cut to 100 characters
    return SendRecord(r);
}

int CSessionBase::SendFileQuery(const char* name) {
    // A null name is not remembered.
    if (name) {
        std::string base = NetFiles::BaseName(name);
        // emplace keeps the first spelling when the same base name is queried again in a different
        // case.
        m_queried.emplace(NetFiles::Lower(base), base);
    }
    CWireRecord& r = m_request;
    r.Reset(WT_RFV, GetRequestTag());
    // At most 1024 bytes of the name go into the text body.
    WireCopyText(r.Body<WireText>().text, 1024, name);
    return SendRecord(r);
}

int CSessionBase::SendDownloadRequest(const char* name, DWORD offset) {
    CWireRecord& r = m_request;
    r.Reset(WT_RDL, GetRequestTag());
    auto& b = r.Body<WireRDL>();
    WireCopyText(b.name, sizeof b.name, name);
    b.offset = offset;
    return SendRecord(r);
}

int CSessionBase::SendTransferCancel(WORD transfer) {
    CWireRecord& r = m_request;
    r.Reset(WT_RCD, GetRequestTag());
    // The transfer number is the key of CSession's open-download table.
    r.Body<WireRCD>().transfer = transfer;
    return SendRecord(r);
}
