// What the stores need of the session with the quote server: the request
// senders they call (with the meaning of the session's senders of the same
// names) and the flush of the port's send ring. The application hands the
// stores an object that forwards to its session and port; tests fake it.
#pragma once

#include <string_view>

class CStoreSession {
public:
    virtual ~CStoreSession() = default;
    // "RAR": kind 'I' sends sub-letter 'x' (file fields), any other 'i'.
    // symbol is the 8-bit symbol or record key (ten characters go out),
    // fields the 8-bit list text. 1 sent, 0 no room.
    virtual int SendFieldRegistration(unsigned short firstId, std::string_view symbol,
                                      std::string_view fields, char kind) = 0;
    // "RDR": release count consecutive ids from firstId.
    virtual int SendFieldDeregistration(unsigned short firstId, unsigned short count) = 0;
    virtual void SetRequestTag(unsigned short tag) = 0;
    // "RQRF" under the tag set just before.
    virtual int SendSecurityRequest(std::string_view symbol) = 0;
    // Writes the port's send ring to the socket.
    virtual void Flush() = 0;
};
