// The server's data folder: names the client asks for ("kvppc\Main.rk")
// are checked and looked up without regard to case.
#pragma once

#include <cstdint>
#include <string>

class CDataFolder {
public:
    // Path of the file the name means inside the folder, or empty when the
    // name is unsafe (empty part, "..", absolute, odd bytes) or not there.
    static std::string Resolve(const std::string& folder, const std::string& name);
    static bool ReadAll(const std::string& path, std::string& content);
    static std::int64_t ModifiedTime(const std::string& path);
    static bool SafeName(const std::string& name);
};
