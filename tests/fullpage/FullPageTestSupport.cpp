/*
 * Sets up tests of full pages by building a page host with real security and real-time stores and
 * a parent window, then writing page files for tests that stretch the page format. TestHost lets a
 * test feed the security store records and refusals and push real-time values into the real-time
 * store. FullPageTest gives each test its own temporary data folder through KVPDA_HOME, loads the
 * conversion tables, installs the host and opens a 240x320 parent popup, and TearDown undoes these
 * steps in reverse order. The builders place symbol boxes and item cells on the English list of a
 * CPageFileData and serialise it with WritePageFile, and CellsWithin measures those files to find
 * how many cells fit a byte limit.
 */
#include "FullPageTestSupport.h"

#include "fullpage/PageFile.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

TestHost::TestHost() {
    securities = std::make_unique<CSecurityStore>(&context);
    // The real-time store is given a pointer to the security store, so the security store must be
    // created first and must outlive it.
    realTime = std::make_unique<CRealTimeStore>(1536, &context, securities.get());
}

TestHost::~TestHost() {
    // Resetting realTime before securities keeps the security store alive for as long as the
    // real-time store can reach it; both go before the context member they were built on is
    // destroyed.
    realTime.reset();
    securities.reset();
}

// Builds a record carrying the code, the record base, an English name built from the code and the
// page, sets its field codes from the text, and hands it to the store's record handler.
void TestHost::Answer(const CString& code, const char* fields, long recordBase, const CString& page) {
    auto* rec = new CSecurity(code, 1, 0);
    rec->SetFields(code, recordBase, L"NAME " + code, L"名稱", 1, L"HKSE", 'S', ' ', page, code);
    rec->SetFieldCodeText(fields, std::strlen(fields));
    securities->OnSecurityRecord(rec, -1);
}

// Tags are tried from 300 up to 599, and the loop stops as soon as nothing is pending; if the
// request holds tag 302, refusals go to 300, 301 and 302, and the next check returns.
void TestHost::Refuse(const CString& code, int reason) {
    // The request's tag: the store numbers them from its next tag back.
    for (int tag = 300; tag < 600; ++tag) {
        if (!Pending(code)) return;
        securities->OnRefused(tag, reason);
    }
}

// True when the store has no record for code and at least one request is pending; it does not
// check which code that request is for.
bool TestHost::Pending(const CString& code) const {
    return !securities->Find(code) && securities->GetPendingCount() > 0;
}

void TestHost::Push(const CString& key, int fieldCode, const CString& value) {
    realTime->SetValueByKey(key, fieldCode, value, 2);
}

std::string Narrow(const CString& s) { return WideToUtf8(s.str()); }

std::string Texts(const CGadgetList& list) {
    std::string out;
    // Each text is followed by a bar, so two cells reading A and B give "A|B|".
    for (CGadgetObj* g : list) out += Narrow(g->GetText()) + "|";
    return out;
}

void FullPageTest::SetUp() {
    char tmpl[] = "/tmp/kvpda-fullpage-XXXXXX";
    // mkdtemp fills in the X characters of tmpl, and m_home keeps a copy of the resulting path.
    m_home = mkdtemp(tmpl);
    setenv("KVPDA_HOME", m_home.c_str(), 1);
    TestDriver::Reset();
    RegisterConversionTableResources();
    LoadConversionTables();
    ResetScreenDpiCache();
    host = std::make_unique<TestHost>();
    SetTextLanguage(1);
    // The host is created before it is installed, and the language is set to 1 so every test
    // starts in the same language.
    PageHost::Set(host.get());
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
}

void FullPageTest::TearDown() {
    // The parent and its child pages are destroyed while the host is still installed. Passing an
    // error_code keeps a failed folder removal from throwing.
    parent.DestroyWindow();
    PageHost::Set(nullptr);
    host.reset();
    SetTextLanguage(1);
    TestDriver::Reset();
    std::error_code ec;
    std::filesystem::remove_all(m_home, ec);
}

void FullPageTest::Create(CKvPDAFullPage& page, int width, int height) {
    // Without WS_VISIBLE the page stays hidden; OnInitialUpdate is then called by hand, after the
    // window exists.
    ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, width, height}, &parent, 1));
    page.OnInitialUpdate();
}

namespace {

CPageFileData HostileDesign(const wchar_t* title) {
    CPageFileData d;
    // Both groups of three texts get the same title and descriptions.
    d.texts[0] = d.texts[3] = title;
    d.texts[1] = d.texts[4] = L"Hostile";
    d.texts[2] = d.texts[5] = L"Hostile pages";
    d.title = title;
    return d;
}

// Adds to the English list a symbol box with its key, the key it follows and its symbol, with
// m_bRequestWhenEmpty set.
CGadgetSymbolObj* Box(CPageFileData& d, const RECT& r, const wchar_t* key, const wchar_t* follow,
                      const wchar_t* symbol) {
    auto* g = d.Add<CGadgetSymbolObj>(d.english);
    g->m_rect = r;
    g->m_key = key;
    g->m_followKey = follow;
    g->m_symbol = symbol;
    g->m_bRequestWhenEmpty = 1;
    return g;
}

// Adds to the English list an item cell that shows field L133 of the box whose key is source.
CGadgetItemObj* Cell(CPageFileData& d, const RECT& r, const wchar_t* source) {
    auto* g = d.Add<CGadgetItemObj>(d.english);
    g->m_rect = r;
    g->m_sourceKey = source;
    g->m_fieldCode = L"L133";
    return g;
}

}  // namespace

std::string FollowCyclePageFile() {
    CPageFileData d = HostileDesign(L"CYCLE.fpg");
    // Each of the three boxes uses key K and also follows K.
    for (int k = 0; k < 3; ++k) Box(d, RECT{k * 80, 0, k * 80 + 80, 20}, L"K", L"K", L"00005");
    Cell(d, RECT{0, 20, 240, 40}, L"K");
    return WritePageFile(d);
}

std::string FollowTreePageFile(int levels) {
    CPageFileData d = HostileDesign(L"TREE.fpg");
    Box(d, RECT{0, 0, 60, 14}, L"L0", L"", L"00005");
    for (int level = 1; level <= levels; ++level)
        for (int k = 0; k < 2; ++k) {
            CString key, follow;
            key.Format(L"L%d", level);
            follow.Format(L"L%d", level - 1);
            // With two levels, level 1 puts its boxes at x 105 and 127 and level 2 at x 150 and
            // 172, all on row 0; level 4 wraps back to x 60 on the row at y 14.
            const int x = 60 + (level % 4) * 45 + k * 22, y = (level / 4) * 14;
            Box(d, RECT{x, y, x + 22, y + 14}, key, follow, L"");
        }
    Cell(d, RECT{0, 180, 240, 200}, L"L0");
    CString last;
    last.Format(L"L%d", levels);
    Cell(d, RECT{0, 200, 240, 220}, last);
    return WritePageFile(d);
}

std::string CellsPageFile(int cells) {
    CPageFileData d = HostileDesign(L"CELLS.fpg");
    Box(d, RECT{0, 0, 60, 14}, L"Quote", L"", L"00005");
    for (int i = 0; i < cells; ++i) {
        // Three cells to a row and sixteen rows, so from the 49th cell on the positions repeat: i
        // = 48 lands again at x 0, y 14.
        const int x = (i % 3) * 80, y = 14 + (i / 3 % 16) * 14;
        Cell(d, RECT{x, y, x + 80, y + 14}, L"Quote");
    }
    return WritePageFile(d);
}

int CellsWithin(std::size_t bytes) {
    // Every cell adds the same record (after the first of its class).
    const std::size_t one = CellsPageFile(1).size(), each = CellsPageFile(2).size() - one;
    return bytes < one ? 0 : 1 + static_cast<int>((bytes - one) / each);
}
