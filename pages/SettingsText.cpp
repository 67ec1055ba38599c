#include "pages/SettingsText.h"

#include "platform/ui/Geometry.h"
#include "pages/PageHost.h"
#include "platform/Files.h"
#include "platform/TextFile.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kValueChars = 249;

}  // namespace

int HostLanguage() {
    PageHost* h = PageHost::Get();
    return h ? h->GetLanguage() : 1;
}

CString ByLanguage(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) {
    int l = HostLanguage();
    return l == 1 ? CString(english) : l == 2 ? CString(simplified) : CString(traditional);
}

bool CSettingsText::Load(const CString& path) {
    m_text.Empty();
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kMaxFileBytes)) return false;
    bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    CString text = DecodeTextBytes(bytes);
    if ((!utf16 && bytes.find('\0') != std::string::npos) || text.Find(L'\0') >= 0) return false;
    m_text = text;
    return true;
}

bool CSettingsText::Read(const CString& section, const CString& key, CString& out) const {
    auto view = [](const CString& s) { return std::wstring_view(s.GetString(), static_cast<std::size_t>(s.GetLength())); };
    std::wstring_view v;
    if (!FindIniValue(view(m_text), view(section), view(key), v)) return false;
    out = CString(std::wstring(v.substr(0, kValueChars)).c_str());
    out.Trim();
    return true;
}

bool MayRewriteSettings(const CString& path, bool& damaged, bool changed) {
    if (!damaged) return true;
    if (!changed) return false;
    CopyFile(path, path + L".bak", FALSE);
    damaged = false;
    return true;
}
