// What the news store sends to the quote server, with the meaning of the
// session's senders of the same names. The application hands the store an
// object forwarding to its session; tests fake it.
#pragma once

#include "platform/Types.h"

class CNewsSession {
public:
    virtual ~CNewsSession() = default;
    virtual void SetRequestTag(WORD tag) = 0;
    // "RQRR": headlines of group (0: all) in language ch after time number.
    virtual int SendNewsListRequest(int group, char ch, LONG number) = 0;
    // "RARN": the stream of pushed headlines, e.g. (1, "E000").
    virtual int SendNewsRegistration(BYTE number, const char* text) = 0;
    // "RQRM": one story; code is 6 bytes.
    virtual int SendNewsBodyRequest(char language, LONG newsTime, WORD group, const char* code) = 0;
};
