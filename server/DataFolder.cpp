/*
 * Maps names sent by a client onto files inside a folder. SafeName rejects a bad name before any
 * lookup. Resolve then walks the name one part at a time, matching each directory entry without
 * regard to case. ReadAll and ModifiedTime act on the path that Resolve returns.
 */
#include "server/DataFolder.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {
// Splits on both backslash and slash and keeps empty parts, so "a//b" or a name with a leading or
// trailing separator yields an empty part, which SafeName refuses.
std::vector<std::string> SplitName(const std::string& name)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : name) {
        if (c == '\\' || c == '/') { parts.push_back(cur); cur.clear(); }
        else cur.push_back(c);
    }
    parts.push_back(cur);
    return parts;
}
}

bool CDataFolder::SafeName(const std::string& name)
{
    // At most 99 bytes; each part must be non-empty, not "." or "..", and hold only printable
    // ASCII other than ':', '*' and '?'.
    if (name.empty() || name.size() > 99) return false;
    for (const std::string& p : SplitName(name)) {
        if (p.empty() || p == "." || p == "..") return false;
        for (unsigned char c : p) {
            if (c < 0x20 || c >= 0x7F || c == ':' || c == '*' || c == '?') return false;
        }
    }
    return true;
}

std::string CDataFolder::Resolve(const std::string& folder, const std::string& name)
{
    if (!SafeName(name)) return {};
    std::string path = folder;
    for (const std::string& part : SplitName(name)) {
        DIR* d = opendir(path.c_str());
        if (!d) return {};
        std::string found;
        // The first entry matching without regard to case wins, so of two names that differ only
        // in case, only the one readdir lists first can be reached.
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, part.c_str()) == 0) { found = e->d_name; break; }
        }
        closedir(d);
        if (found.empty()) return {};
        path += "/" + found;
    }
    struct stat st{};
    // Only a regular file counts; a name that ends on a directory resolves to empty.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return path;
}

bool CDataFolder::ReadAll(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    content = ss.str();
    return true;
}

std::int64_t CDataFolder::ModifiedTime(const std::string& path)
{
    struct stat st{};
    // Gives 0 when stat fails.
    if (stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtime);
}
