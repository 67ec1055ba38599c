// A fresh data folder for one test: KVPDA_HOME points at it while the
// object lives, and it is removed afterwards.
#pragma once

#include "platform/CString.h"

#include <string>

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The folder, with a trailing "/".
    const std::string& path() const { return m_path; }
    CString wpath() const;
    // Writes bytes to a file in the folder (name relative to it).
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_path;
    std::string m_oldHome;
    bool m_hadHome = false;
};
