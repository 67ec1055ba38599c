/*
 * Gives each test a fresh folder under the system temp directory and points KVPDA_HOME at it. The
 * destructor deletes the folder and restores the old value, or unsets the variable if it had none.
 * Write, Read and Exists take names relative to the folder.
 */
#include "TempHome.h"

#include "platform/CodePage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempHome::TempHome() {
    const char* old = std::getenv("KVPDA_HOME");
    m_hadHome = old != nullptr;
    if (old) m_oldHome = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvpda-test-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place, so tmpl holds the created name; on failure it throws
    // before KVPDA_HOME changes.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl + "/";
    ::setenv("KVPDA_HOME", m_path.c_str(), 1);
}

TempHome::~TempHome() {
    std::error_code ec;
    // With an error_code, a failed removal is ignored instead of throwing from the destructor.
    std::filesystem::remove_all(m_path, ec);
    if (m_hadHome) ::setenv("KVPDA_HOME", m_oldHome.c_str(), 1);
    else ::unsetenv("KVPDA_HOME");
}

CString TempHome::wpath() const { return CString(Utf8ToWideLossy(m_path.data(), m_path.size())); }

void TempHome::Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = m_path + name;
    // Missing subfolders are created first, so a name like "a/b.conf" can be written.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempHome::Read(const std::string& name) const {
    std::ifstream f(m_path + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TempHome::Exists(const std::string& name) const { return std::filesystem::exists(m_path + name); }
