// Shared pieces of the real-time, security and quote store tests: a session
// that records what the stores send, a context with a clock the test drives,
// and a listener that records every delivery.
#pragma once

#include "store/PageListener.h"
#include "store/Security.h"
#include "store/StoreContext.h"
#include "store/StoreSession.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// One record per call a store makes on the session; a kind fills only its own members and leaves
// the rest empty or zero, so an "RDR" has no key or list and carries its count, while an "RAR"
// carries the symbol, the field list and its kind letter.
struct SentMessage {
    std::string kind;   // "RAR", "RDR", "RQRF"
    int id = 0;         // first id, or the tag of an "RQRF"
    std::string key;
    std::string list;
    char sub = 0;       // 'E'/'I' for "RAR"
    int count = 0;      // "RDR"
};

// Each send appends to `sent` in call order and returns 1, so a test can read back exactly what a
// store sent and in what order; Flush sends nothing and only counts.
class RecordingSession : public CStoreSession {
public:
    int SendFieldRegistration(unsigned short firstId, std::string_view symbol, std::string_view fields,
                              char kind) override
    {
        sent.push_back({"RAR", firstId, std::string(symbol), std::string(fields), kind, 0});
        return 1;
    }
    int SendFieldDeregistration(unsigned short firstId, unsigned short count) override
    {
        sent.push_back({"RDR", firstId, "", "", 0, count});
        return 1;
    }
    // The tag stays in force until the next call, and every later "RQRF" is recorded with it; that
    // is how a test sees which tag a request went out under.
    void SetRequestTag(unsigned short t) override { tag = t; }
    int SendSecurityRequest(std::string_view symbol) override
    {
        sent.push_back({"RQRF", tag, std::string(symbol), "", 0, 0});
        return 1;
    }
    void Flush() override { ++flushes; }

    // The messages of one kind, keeping their call order.
    std::vector<SentMessage> Of(const std::string& kind) const
    {
        std::vector<SentMessage> out;
        for (const SentMessage& m : sent)
            if (m.kind == kind) out.push_back(m);
        return out;
    }
    std::vector<SentMessage> sent;
    unsigned short tag = 0;
    int flushes = 0;
};

// The constructor points the context's session at the member `session`, so any store built on this
// context sends into the recorder; the clock reads the public members `now`, `year`, `hour` and
// `minute`, which a test moves directly.
class TestContext : public CStoreContext {
public:
    TestContext() { SetSession(&session); }
    std::time_t GetTime() override { return now; }
    // The date is always January 1 of `year`, with seconds and every other member zero from the
    // value-initialised tm, so only the year, hour and minute can be steered.
    void GetLocalTime(std::tm& out) override
    {
        out = std::tm{};
        out.tm_year = year - 1900;
        out.tm_mon = 0;
        out.tm_mday = 1;
        out.tm_hour = hour;
        out.tm_min = minute;
    }
    // Every status text is kept in order, none replaced.
    void SetStatusText(const CString& text) override { status.push_back(text.str()); }

    RecordingSession session;
    std::time_t now = 1000;
    int year = 2024, hour = 10, minute = 30;
    std::vector<std::wstring> status;
};

struct Delivery {
    unsigned row, column;
    std::wstring symbol;
    int field, flag;
    std::wstring value;
};

// The hooks run after the delivery or record is stored, so a hook already finds it at the back of
// `got` or `records`; OnRecord always returns 0.
class RecordingListener : public PageListener {
public:
    void OnFieldValue(unsigned short row, unsigned short column, const CString& symbol, int field, int flag,
                      const CString& value) override
    {
        got.push_back({row, column, symbol.str(), field, flag, value.str()});
        if (onValue) onValue(got.back());
    }
    int OnRecord(unsigned short row, unsigned short column) override
    {
        records.push_back({row, column});
        if (onRecord) onRecord(row, column);
        return 0;
    }
    // The deliveries of one field, in order.
    std::vector<Delivery> Of(int field) const
    {
        std::vector<Delivery> out;
        for (const Delivery& d : got)
            if (d.field == field) out.push_back(d);
        return out;
    }
    // Returns the value of the latest delivery of the field, or an empty string if it was never
    // delivered, which cannot be told apart from a delivered empty value.
    std::wstring Last(int field) const
    {
        std::wstring v;
        for (const Delivery& d : got)
            if (d.field == field) v = d.value;
        return v;
    }
    std::vector<Delivery> got;
    std::vector<std::pair<unsigned, unsigned>> records;
    std::function<void(const Delivery&)> onValue;
    std::function<void(unsigned, unsigned)> onRecord;
};

// A "DQRF" text laid out by the message's format, for the security tests.
inline std::string MakeDqrf(const char* code, long base, const char* english, const char* codes, int market,
                            char type, const char* page = "", const char* description = "",
                            const char* chinese = "")
{
    // The fields are fixed width: the code twice, padded or cut to 10; the base right-aligned in
    // 10; the English and Chinese names in 20 each; then the codes with no fixed width, so a
    // longer list shifts every later field; a blank; the market as at least three digits (1 gives
    // "001"); "HKEX" in 10; the type letter; 'N'; and the page and description, each ending in
    // '*'.
    char buf[600];
    std::snprintf(buf, sizeof buf, "DQRF%-10.10s%-10.10s%10ld%-20.20s%-20.20s%s %3.3d%-10.10s%c%c%s*%s*",
                  code, code, base, english, chinese, codes, market, "HKEX", type, 'N', page, description);
    return buf;
}

// The English name is the code itself and the page, description and Chinese name are empty, so
// only the codes, type, market and base vary.
inline CSecurity* MakeSecurity(const char* code, const char* codes, char type = 'S', int market = 1, long base = 0)
{
    std::string t = MakeDqrf(code, base, code, codes, market, type);
    return CSecurity::FromReplyText(t.data(), t.size());
}
