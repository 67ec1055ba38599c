// The request side of the session with the quote server: one sender per
// kind of request, the request tag and the buffer of the next reply.
//
// The single tag field carries both directions: SetRequestTag chooses the
// tag of the next request, and peeking a reply overwrites it with the
// reply's tag, so a request sent without setting the tag carries the tag of
// the last reply. Callers that need their reply matched (security records
// 300..599, chart series 650 + slot, news lists 751 + counter, news search
// 800) set the tag immediately before the sender.
//
// Every sender returns 1 when the request went into the port's send ring,
// 0 when there was no room (the request is lost; the caller's own time-outs
// send it again). Texts are 8-bit.
#pragma once

#include "net/WireRecord.h"

#include <map>
#include <set>
#include <string>

class CWireCodec;

class CSessionBase {
public:
    CSessionBase(WORD tag, CWireCodec* codec);
    virtual ~CSessionBase();
    CSessionBase(const CSessionBase&) = delete;
    CSessionBase& operator=(const CSessionBase&) = delete;

    // Handles the waiting replies; the base reads and drops them all.
    virtual void DispatchReplies();
    void DrainReplies();

    void SetRequestTag(WORD tag) { m_nTag = tag; }
    WORD GetRequestTag() const { return static_cast<WORD>(m_nTag); }

    int PeekReply();
    // Type of the buffered reply (after a successful PeekReply), else WT_NONE.
    BYTE GetPeekedType() const { return m_bFull ? m_reply.type : static_cast<BYTE>(WT_NONE); }
    int GetReply(CWireRecord& out);

    int SendIdentification(const char* user, long number, const char* identity, const char* product,
                           const char* version, char language, const char* platform);
    // Kind 'I': "RAR" 'x' with "%03d" file-field numbers; any other kind:
    // "RAR" 'i' with field-code characters or a record-item count.
    int SendFieldRegistration(WORD firstId, const char* key, const char* list, char kind);
    int SendNewsRegistration(BYTE number, const char* text);
    int SendFieldDeregistration(WORD firstId, WORD count);
    int SendNewsBodyRequest(char language, LONG newsTime, WORD group, const char* code);
    int SendHistoryRequest(const char* text);
    int SendSecurityRequest(const char* symbol);
    int SendNewsListRequest(int group, char ch, LONG number);
    // The symbol is remembered until its last piece came: company
    // information is taken only for a symbol asked for.
    int SendCompanyInfoRequest(char language, const char* symbol);
    int SendNewsSearchRequest(LONG from, LONG to, char ch, SHORT count, char logic, char target,
                              const char* keyword);
    // The base name of every file queried is remembered: only those names
    // (and "LME.conf") may be written when the server answers.
    int SendFileQuery(const char* name);
    int SendDownloadRequest(const char* name, DWORD offset);
    int SendTransferCancel(WORD transfer);

    CWireCodec* GetCodec() const { return m_pCodec; }

    // Whether a base name (any case) was queried this session; `spelling`
    // gets the base name as the client asked for it.
    bool WasQueried(const std::string& baseName, std::string* spelling = nullptr) const;
    // Whether company information of symbol was asked for and not yet
    // finished; ForgetCompanyRequest ends it.
    bool WasCompanyRequested(const std::string& symbol) const { return m_companyAsked.count(symbol) > 0; }
    void ForgetCompanyRequest(const std::string& symbol) { m_companyAsked.erase(symbol); }
    static constexpr std::size_t kMaxCompanyRequests = 32;

protected:
    int SendRecord(CWireRecord& record);

    CWireCodec* m_pCodec;
    DWORD m_nTag;
    int m_bFull = 0;
    CWireRecord m_reply;
    CWireRecord m_request;
    std::map<std::string, std::string> m_queried;  // lower case -> as asked
    std::set<std::string> m_companyAsked;          // symbols as sent
};
