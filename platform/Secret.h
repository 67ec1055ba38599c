// Secrets at rest (the logon password): encrypted with a key of this
// installation kept in its own file in the data folder, readable by the
// user alone ("kvpda-registry.key", 32 random bytes, created on first use).
//
// The stored form is text: base64 of a 12-byte random nonce followed by
// the ChaCha20 encryption of a 4-byte marker and the UTF-8 secret. The
// marker tells a wrong key or a damaged value from a real secret.
#pragma once

#include "platform/CString.h"

#include <cstdint>
#include <string>

// Encrypts plain; false when the key file cannot be made or read.
bool ProtectSecret(const CString& plain, std::string& stored);
// Decrypts a stored form; false (plain untouched) when it is not one of ours.
bool UnprotectSecret(const std::string& stored, CString& plain);
// The key file's path.
CString SecretKeyPath();

// The cipher itself (RFC 8439 block function), exposed for its test.
void ChaCha20Xor(const std::uint8_t key[32], const std::uint8_t nonce[12], std::uint32_t counter, std::uint8_t* data,
                 std::size_t n);
std::string Base64Encode(const std::string& bytes);
bool Base64Decode(const std::string& text, std::string& bytes);
