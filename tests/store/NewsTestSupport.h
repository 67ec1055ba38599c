// Fakes for the news store's tests: a session that records what is sent, a
// context with a clock the test sets, a listener that records headlines and
// a watcher that counts its deletion.
#pragma once

#include "store/FieldWatcher.h"
#include "store/NewsContext.h"
#include "store/NewsItem.h"
#include "store/NewsSession.h"
#include "store/PageListener.h"

#include <functional>
#include <string>
#include <vector>

// Sends push a Sent record carrying the tag from the latest SetRequestTag call, and always report
// success with 1.
struct FakeNewsSession : CNewsSession {
    struct Sent {
        std::string what;  // "RQRR", "RARN", "RQRM"
        WORD tag;
        int group;
        char letter;
        LONG number;
        std::string text;
    };
    WORD tag = 0;
    std::vector<Sent> sent;

    void SetRequestTag(WORD t) override { tag = t; }
    int SendNewsListRequest(int group, char ch, LONG number) override {
        sent.push_back({"RQRR", tag, group, ch, number, ""});
        return 1;
    }
    // The registration number is stored in the group field, and letter and number stay zero.
    int SendNewsRegistration(BYTE number, const char* text) override {
        sent.push_back({"RARN", tag, number, 0, 0, text});
        return 1;
    }
    int SendNewsBodyRequest(char language, LONG time, WORD group, const char* code) override {
        // Exactly six bytes of the code are copied, so code must point to at least six characters.
        sent.push_back({"RQRM", tag, group, language, time, std::string(code, 6)});
        return 1;
    }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& s : sent) n += s.what == what;
        return n;
    }
};

// The clock is whatever the test puts in now. Sounds are captured in sounds through SetSoundPlayer
// instead of being played.
struct FakeNewsContext : CNewsContext {
    std::int64_t now = 1288612800;  // 2010-11-01 12:00 UTC
    std::vector<std::wstring> sounds;
    FakeNewsContext() {
        SetSoundPlayer([this](const wchar_t* n) { sounds.push_back(n); });
    }
    std::int64_t GetTime() override { return now; }
};

struct RecordingListener : PageListener {
    struct Got {
        unsigned short row, column;
        CNewsItem item;
    };
    std::vector<Got> got;
    std::function<void(const CNewsItem&)> onItem;
    // The item is copied, so the listener keeps no pointer past the call. onItem, when set, runs
    // after the copy is stored.
    void OnNewsItem(unsigned short row, unsigned short column, CNewsItem* item) override {
        got.push_back({row, column, *item});
        if (onItem) onItem(*item);
    }
    std::vector<std::wstring> Headlines() const {
        std::vector<std::wstring> h;
        for (const auto& g : got) h.push_back(g.item.m_headline.str());
        return h;
    }
};

struct CountedWatcher : CFieldWatcher {
    // One counter is shared by every instance and every test. It rises on construction and falls
    // on destruction, so tests compare it before and after.
    static inline int alive = 0;
    CountedWatcher(PageListener* l, unsigned r, unsigned c) : CFieldWatcher(l, r, c) { ++alive; }
    ~CountedWatcher() override { --alive; }
};
