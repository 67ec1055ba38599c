// A data folder of its own for one test: a fresh temporary folder named by
// KVPDA_HOME, removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class RefTestHome {
public:
    RefTestHome() {
        char tmpl[] = "/tmp/kvpda-storeref-XXXXXX";
        const char* d = mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        m_dir = d ? d : "/tmp";
        setenv("KVPDA_HOME", m_dir.c_str(), 1);
    }
    ~RefTestHome() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    RefTestHome(const RefTestHome&) = delete;
    RefTestHome& operator=(const RefTestHome&) = delete;

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Read whole in one call: archives near their 16 MiB bound are read
    // often, and a character-by-character read costs seconds each.
    std::string Read(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary | std::ios::ate);
        if (!f) return std::string();
        std::string bytes(static_cast<std::size_t>(f.tellg()), '\0');
        f.seekg(0);
        f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
    void SetModifiedTime(const std::string& name, std::int64_t secondsSince1970) const {
        using namespace std::chrono;
        auto sys = system_clock::time_point(seconds(secondsSince1970));
        std::filesystem::last_write_time(Path(name), std::filesystem::file_time_type::clock::now() +
                                                         (sys - system_clock::now()));
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

// A reference file as the stand-in quote server ships it.
inline std::string ShippedFile(const std::string& name) {
    const char* src = std::getenv("KVPDA_SOURCE_DIR");
    std::ifstream f(std::string(src ? src : ".") + "/server/data/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
