// What a page needs of the application that holds it, without knowing the
// application: whether the session is connected (pages start and stop
// their data only while it is). The application registers itself once at
// start-up; tests register their own.
#pragma once

class PageHost {
public:
    virtual ~PageHost() = default;
    // 1 from logon success until the connection is torn down.
    virtual int IsConnected() const = 0;

    // The host every page asks; null until one is registered (pages then
    // count as not connected).
    static PageHost* Get() { return s_host; }
    static void Set(PageHost* host) { s_host = host; }

private:
    static inline PageHost* s_host = nullptr;
};
