// UTF-8 literals to the 8-bit Chinese the protocol and files carry.
#pragma once

#include <string>

// Big5 bytes of a UTF-8 text; characters Big5 lacks become '?'.
std::string ToBig5(const std::string& utf8);
// GB2312 bytes of a UTF-8 text; characters GB2312 lacks become '?'.
std::string ToGb2312(const std::string& utf8);

