/*
 * Protects secret strings with a 32-byte installation key kept in a file in the data folder.
 * ProtectSecret creates the key when needed, prefixes the UTF-8 text with a marker, encrypts it
 * with ChaCha20 under a fresh random 12-byte nonce and stores the Base64 of nonce plus ciphertext.
 * UnprotectSecret decodes, splits off the nonce and applies the same XOR again, then checks the
 * marker before accepting the text. It never creates a key.
 */
#include "platform/Secret.h"

#include "platform/CodePage.h"
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {
// Encrypted in front of the text. A decryption that does not yield these four bytes is rejected.
constexpr char kMarker[4] = {'K', 'V', 'P', 'W'};

// Callers pass 7, 8, 12 or 16; c must stay within 1..31, because shifting a 32-bit value by 32 is
// undefined.
std::uint32_t Rotl(std::uint32_t v, int c) { return (v << c) | (v >> (32 - c)); }

void QuarterRound(std::uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b]; x[d] ^= x[a]; x[d] = Rotl(x[d], 16);
    x[c] += x[d]; x[b] ^= x[c]; x[b] = Rotl(x[b], 12);
    x[a] += x[b]; x[d] ^= x[a]; x[d] = Rotl(x[d], 8);
    x[c] += x[d]; x[b] ^= x[c]; x[b] = Rotl(x[b], 7);
}

// Little-endian whatever the host order, so a key file reads the same on any machine.
std::uint32_t Load32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// getrandom may return fewer bytes than asked, so the loop continues from where it stopped. An
// interrupted call is retried; any other error fails.
bool RandomBytes(std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::getrandom(p, n, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// Reads the installation key; makes one when it is missing (or damaged:
// a short file protects nothing) and create is set. The new key is written
// whole to a temporary first and then linked in, so no reader ever sees half
// a key and two writers racing agree on the first one.
bool LoadKey(std::uint8_t key[32], bool create) {
    std::string native = ResolvePath(SecretKeyPath());
    int fd = OpenRegularFile(native, O_RDONLY);
    bool damaged = false;
    if (fd >= 0) {
        std::uint8_t extra;
        ssize_t r = ::read(fd, key, 32);
        // Exact means 32 bytes followed by end of file: a 31- or 33-byte file counts as damaged
        // and is replaced when create is set.
        bool exact = r == 32 && ::read(fd, &extra, 1) == 0;
        ::close(fd);
        if (exact) return true;
        damaged = true;
    } else if (errno != ENOENT || !IsMissingNative(native)) {
        return false;  // unreadable, or not a regular file (a link, a pipe): left alone
    }
    if (!create || !RandomBytes(key, 32)) return false;
    // The pid keeps concurrent processes from sharing a temporary, e.g. "<key path>.new1234".
    std::string tmp = native + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());  // a leftover of an interrupted run of this process number
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, key, 32) == 32;
    // Flushed before the key is named, so a visible key file always holds all 32 bytes. Failures
    // of fsync and close count as well.
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        if (damaged) {
            // A damaged key is replaced by rename, since the name is already taken.
            ok = ::rename(tmp.c_str(), native.c_str()) == 0;
        } else {
            // A link, or where the file system has none a rename to the
            // free name: never over a key another writer put there first.
            ok = LinkNoReplace(tmp, native);
            if (!ok && errno == EEXIST) {
                ::unlink(tmp.c_str());
                // Another writer linked its key first: that key is read instead, without creating,
                // so both use the same one.
                return LoadKey(key, false);
            }
        }
    }
    ::unlink(tmp.c_str());
    return ok;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

// Each 64-byte block comes from the 16-word state, a copy run through 10 double rounds, then added
// back to the state. The data is XORed with those blocks, and the counter rises by one per block:
// 100 bytes from counter 1 use blocks 1 and 2. Running it again with the same key, nonce and
// counter restores the data.
void ChaCha20Xor(const std::uint8_t key[32], const std::uint8_t nonce[12], std::uint32_t counter, std::uint8_t* data,
                 std::size_t n) {
    std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) state[4 + i] = Load32(key + 4 * i);
    state[12] = counter;
    for (int i = 0; i < 3; ++i) state[13 + i] = Load32(nonce + 4 * i);
    std::size_t done = 0;
    while (done < n) {
        std::uint32_t x[16];
        std::memcpy(x, state, sizeof(x));
        for (int i = 0; i < 10; ++i) {
            QuarterRound(x, 0, 4, 8, 12);
            QuarterRound(x, 1, 5, 9, 13);
            QuarterRound(x, 2, 6, 10, 14);
            QuarterRound(x, 3, 7, 11, 15);
            QuarterRound(x, 0, 5, 10, 15);
            QuarterRound(x, 1, 6, 11, 12);
            QuarterRound(x, 2, 7, 8, 13);
            QuarterRound(x, 3, 4, 9, 14);
        }
        std::uint8_t block[64];
        for (int i = 0; i < 16; ++i) {
            std::uint32_t v = x[i] + state[i];
            block[4 * i] = static_cast<std::uint8_t>(v);
            block[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            block[4 * i + 2] = static_cast<std::uint8_t>(v >> 16);
            block[4 * i + 3] = static_cast<std::uint8_t>(v >> 24);
        }
        for (std::size_t i = 0; i < 64 && done < n; ++i) data[done++] ^= block[i];
        ++state[12];
    }
}

std::string Base64Encode(const std::string& bytes) {
    std::string out;
    std::size_t i = 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // Whole groups of three bytes become four characters. The empty-text case is 16 bytes (12
    // nonce plus 4 marker): five groups and one byte left, giving 24 characters ending in "==".
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i + 1 == bytes.size()) {
        std::uint32_t v = b[i] << 16;
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        std::uint32_t v = (b[i] << 16) | (b[i + 1] << 8);
        out += kB64[v >> 18];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool Base64Decode(const std::string& text, std::string& bytes) {
    bytes.clear();
    // There are no line breaks or missing padding: the length must be a multiple of four.
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // A NUL is rejected here, since strchr would find the alphabet's terminator.
            const char* p = c ? std::strchr(kB64, c) : nullptr;
            std::uint32_t d;
            // "=" is accepted only in the last group's third and fourth places. After one, any
            // other character fails, so "QQ=A" and "Q===" are refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                d = 0;
                ++pad;
            } else if (p && !pad) {
                d = static_cast<std::uint32_t>(p - kB64);
            } else {
                bytes.clear();
                return false;
            }
            v = (v << 6) | d;
        }
        // Each group yields three bytes minus one per "=".
        bytes += static_cast<char>(v >> 16);
        if (pad < 2) bytes += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) bytes += static_cast<char>(v & 0xFF);
    }
    return true;
}

CString SecretKeyPath() { return MakeDataPath(L"kvpda-registry.key"); }

bool ProtectSecret(const CString& plain, std::string& stored) {
    std::uint8_t key[32];
    if (!LoadKey(key, true)) return false;
    std::uint8_t nonce[12];
    if (!RandomBytes(nonce, sizeof(nonce))) return false;
    std::string body(kMarker, sizeof(kMarker));
    body += WideToUtf8(plain.str());
    // The fresh nonce means the same password stores as a different text each time.
    ChaCha20Xor(key, nonce, 1, reinterpret_cast<std::uint8_t*>(body.data()), body.size());
    stored = Base64Encode(std::string(reinterpret_cast<char*>(nonce), sizeof(nonce)) + body);
    std::memset(key, 0, sizeof(key));
    return true;
}

bool UnprotectSecret(const std::string& stored, CString& plain) {
    std::string raw;
    // At least 16 bytes: the 12-byte nonce and the 4-byte marker.
    if (!Base64Decode(stored, raw) || raw.size() < 12 + sizeof(kMarker)) return false;
    std::uint8_t key[32];
    // Without an existing key nothing can be read, and none is made here.
    if (!LoadKey(key, false)) return false;
    std::string body = raw.substr(12);
    ChaCha20Xor(key, reinterpret_cast<const std::uint8_t*>(raw.data()), 1, reinterpret_cast<std::uint8_t*>(body.data()),
                body.size());
    std::memset(key, 0, sizeof(key));
    // A wrong key or altered text almost surely breaks the marker.
    if (std::memcmp(body.data(), kMarker, sizeof(kMarker)) != 0) return false;
    std::wstring w;
    // The text must still be valid UTF-8 after the marker.
    if (!Utf8ToWide(body.data() + sizeof(kMarker), body.size() - sizeof(kMarker), w)) return false;
    plain = CString(std::move(w));
    return true;
}
