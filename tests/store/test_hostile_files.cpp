// Store files on a hostile data folder: a named pipe in place of a day
// archive, the stamp file or a reference file is refused at once and left
// as it is; nothing blocks on it.
#include "RefTestHome.h"
#include "tests/HostileFolder.h"

#include "store/BrokerNameTable.h"
#include "store/StoreFiles.h"
#include "store/TextArchive.h"

#include <sys/stat.h>
#include <unistd.h>

TEST(StoreHostileFiles, pipes_in_place_of_store_files_are_refused_without_waiting) {
    HangGuard guard;
    RefTestHome home;
    for (const char* n : {"NewsHdrRef.txt", "20260302E.txt", "Broker_C.Txt", "Broker_E.Txt", "kvsymbols.menu"})
        ASSERT_EQ(::mkfifo(home.Path(n).c_str(), 0600), 0) << n;

    CTextArchive archive(CString(L"kvsymbols.menu"));
    CString line;
    EXPECT_FALSE(archive.ReadString(line));

    std::string bytes;
    EXPECT_FALSE(StoreFiles::ReadAll(L"NewsHdrRef.txt", bytes, 1 << 20));
    EXPECT_FALSE(StoreFiles::Append(L"20260302E.txt", "a line\n"));
    EXPECT_FALSE(StoreFiles::WriteAll(L"NewsHdrRef.txt", "stamps\n"));

    CBrokerNameTable brokers;
    brokers.Load();

    for (const char* n : {"NewsHdrRef.txt", "20260302E.txt", "Broker_C.Txt", "Broker_E.Txt", "kvsymbols.menu"})
        EXPECT_TRUE(IsFifo(home.Path(n))) << n;
}
