#include "platform/Registry.h"

#include "platform/Files.h"
#include "platform/Secret.h"
#include "TempHome.h"
#include "tests/FileSystemFaults.h"
#include "tests/HostileFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

TEST(RegistryTest, ValuesRoundTripWithTheirTypesAndDefaults) {
    TempHome home;
    EXPECT_EQ(GetProfileString(L"General", L"Server1", L"def"), L"def");
    EXPECT_EQ(static_cast<int>(GetProfileInt(L"General", L"Language", -1)), -1);
    ASSERT_TRUE(WriteProfileString(L"General", L"Server1", L"127.0.0.1:4200"));
    ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 2));
    ASSERT_TRUE(WriteProfileInt(L"SAR", L"Color", -1));
    ASSERT_TRUE(WriteProfileString(L"NEWS", L"GroupList", L"a\\b\nc=d 國"));
    EXPECT_EQ(GetProfileString(L"general", L"SERVER1"), L"127.0.0.1:4200");
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 2u);
    EXPECT_EQ(GetProfileInt(L"SAR", L"Color", 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetProfileString(L"NEWS", L"GroupList"), L"a\\b\nc=d 國");
    // Wrong type: the default.
    EXPECT_EQ(GetProfileInt(L"General", L"Server1", 7), 7u);
    EXPECT_EQ(GetProfileString(L"General", L"Language", L"x"), L"x");
    // Replacing keeps one entry; removing works.
    ASSERT_TRUE(WriteProfileString(L"General", L"Server1", L"host:1"));
    std::vector<RegValue> all;
    EXPECT_EQ(ListProfileValues(all), RegFileState::Ours);
    EXPECT_EQ(all.size(), 4u);
    ASSERT_TRUE(WriteProfileString(L"General", L"Server1", nullptr));
    EXPECT_EQ(GetProfileString(L"General", L"Server1", L"gone"), L"gone");
    EXPECT_EQ(ModeOf(home.path() + "kvpda-registry.txt"), 0600u);
    std::string text = home.Read("kvpda-registry.txt");
    EXPECT_EQ(text.rfind("KVPDA registry 1\n[KVPPC\\General]\n", 0), 0u) << text;
    EXPECT_NE(text.find("Language=dword:2\n"), std::string::npos);
}

TEST(RegistryTest, PasswordIsNeverStoredInClear) {
    TempHome home;
    ASSERT_TRUE(WriteProfileString(L"General", L"Password", L"s3cret-1234"));
    std::string text = home.Read("kvpda-registry.txt");
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("Password=secret:"), std::string::npos);
    EXPECT_EQ(ModeOf(home.path() + "kvpda-registry.key"), 0600u);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"s3cret-1234");
    EXPECT_EQ(GetProfileValueType(L"General", L"password"), RegValueType::Secret);
    // Without its key the value is unreadable and counts as missing.
    ASSERT_TRUE(DeleteFile(SecretKeyPath()));
    EXPECT_EQ(GetProfileString(L"General", L"Password", L""), L"");
    ASSERT_TRUE(WriteProfileString(L"General", L"Password", L""));
    EXPECT_EQ(GetProfileString(L"General", L"Password", L"d"), L"");
}

TEST(RegistryTest, AFileThatIsNotOursReadsAsEmptyAndIsNeverOverwritten) {
    TempHome home;
    const std::string cases[] = {
        "someone else's notes\nGeneral=1\n",
        std::string("\x00\xFF\xFE binary", 10),
        "KVPDA registry 2\n[KVPPC\\General]\nLanguage=dword:2\n",
    };
    for (const std::string& foreign : cases) {
        home.Write("kvpda-registry.txt", foreign);
        EXPECT_EQ(GetProfileInt(L"General", L"Language", 1), 1u);
        EXPECT_FALSE(WriteProfileInt(L"General", L"Language", 0));
        EXPECT_EQ(home.Read("kvpda-registry.txt"), foreign);
        std::vector<RegValue> all;
        EXPECT_EQ(ListProfileValues(all), RegFileState::NotOurs);
    }
}

TEST(RegistryTest, DamagedLinesAndBadValuesGiveDefaultsAndSurviveAWrite) {
    TempHome home;
    const std::string original =
        "KVPDA registry 1\r\n"
        "stray=sz:before any key\n"
        "[KVPPC\\General]\n"
        "Language=dword:99999999999\n"
        "BufferSize=dword:-5\n"
        "weird line\n"
        "Proxy=blob:xx\n"
        "Password=secret:not base64!\n"
        "Server2=sz:ok";
    home.Write("kvpda-registry.txt", original);
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 1), 1u);
    EXPECT_EQ(GetProfileInt(L"General", L"BufferSize", 500), 500u);
    EXPECT_EQ(GetProfileString(L"General", L"Proxy", L"p"), L"p");
    EXPECT_EQ(GetProfileString(L"General", L"Password", L""), L"");
    EXPECT_EQ(GetProfileString(L"General", L"Server2"), L"ok");
    ASSERT_TRUE(WriteProfileInt(L"General", L"IsProxy", 1));
    std::string text = home.Read("kvpda-registry.txt");
    EXPECT_NE(text.find("weird line\n"), std::string::npos);
    EXPECT_NE(text.find("Proxy=blob:xx\n"), std::string::npos);
    EXPECT_EQ(GetProfileString(L"General", L"Server2"), L"ok");
    // What the rewrite could not keep (the line before any key, the line
    // ends) is in the copy beside.
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), original);
}

// A file the user edited (a comment, a blank line, an escape of their own)
// is left as it is by writes that change no value, and kept beside, with
// its mode, before the first write that does; the program is told where.
TEST(RegistryTest, AHandEditedFileIsKeptBesideBeforeTheFirstChange) {
    TempHome home;
    const std::string user = "KVPDA registry 1\n# my servers\n\n[KVPPC\\General]\nLanguage=dword:2\nProxy=sz:a\\qb\n";
    home.Write("kvpda-registry.txt", user);
    ::chmod((home.path() + "kvpda-registry.txt").c_str(), 0600);
    std::vector<std::pair<CString, CString>> told;
    SetRegistryCopyNotice([&](const CString& path, const CString& copy) { told.emplace_back(path, copy); });
    ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 2));
    EXPECT_EQ(home.Read("kvpda-registry.txt"), user);
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak"));
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 1));
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), user);
    EXPECT_EQ(ModeOf(home.path() + "kvpda-registry.txt.bak"), 0600u);
    EXPECT_EQ(home.Read("kvpda-registry.txt"), "KVPDA registry 1\n[KVPPC\\General]\nLanguage=dword:1\nProxy=sz:aqb\n");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, RegistryFilePath());
    EXPECT_EQ(told[0].second, RegistryFilePath() + L".bak");
    // The file is the registry's own from then on: no further copy.
    ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 0));
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak1"));
    EXPECT_EQ(told.size(), 1u);
    SetRegistryCopyNotice(nullptr);
}

TEST(RegistryTest, NamesThatWouldBreakTheFileAreRefused) {
    TempHome home;
    EXPECT_FALSE(WriteProfileString(L"Gen]eral", L"a", L"b"));
    EXPECT_FALSE(WriteProfileString(L"General", L"a=b", L"c"));
    EXPECT_FALSE(WriteProfileString(L"General", L"a\nb", L"c"));
    EXPECT_FALSE(WriteProfileString(L"", L"a", L"c"));
    EXPECT_EQ(GetProfileString(L"General", L"a=b", L"d"), L"d");
}

TEST(SecretTest, ChaCha20MatchesTheReferenceVector) {
    // RFC 8439 section 2.4.2: key 00..1f, nonce 00 00 00 00 00 00 00 4a 00 00 00 00, counter 1.
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
    const std::uint8_t nonce[12] = {0, 0, 0, 0, 0, 0, 0, 0x4a, 0, 0, 0, 0};
    std::string text = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it.";
    ChaCha20Xor(key, nonce, 1, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
    const unsigned char expect[] = {0x6e, 0x2e, 0x35, 0x9a, 0x25, 0x68, 0xf9, 0x80, 0x41, 0xba, 0x07, 0x28};
    EXPECT_EQ(std::string(text.data(), 12), std::string(reinterpret_cast<const char*>(expect), 12));
    EXPECT_EQ(static_cast<unsigned char>(text.back()), 0x4du);
}

TEST(SecretTest, Base64RoundTripsAndRejectsGarbage) {
    for (const std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        std::string back;
        ASSERT_TRUE(Base64Decode(Base64Encode(s), back));
        EXPECT_EQ(back, s);
    }
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    std::string out;
    EXPECT_FALSE(Base64Decode("Zm9", out));
    EXPECT_FALSE(Base64Decode("Z=9v", out));
    EXPECT_FALSE(Base64Decode("Zm9*", out));
}

TEST(RegistryTest, ABatchWritesTheFileOnceAtItsEnd) {
    TempHome home;
    ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 1));
    std::string before = home.Read("kvpda-registry.txt");
    {
        CProfileWriteBatch outer;
        {
            CProfileWriteBatch inner;
            EXPECT_TRUE(WriteProfileInt(L"SMA1", L"NumRec", 20));
            EXPECT_TRUE(WriteProfileString(L"General", L"Password", L"pw"));
        }
        EXPECT_EQ(home.Read("kvpda-registry.txt"), before);  // not yet
        // Reads inside the batch see its writes.
        EXPECT_EQ(GetProfileInt(L"SMA1", L"NumRec", 0), 20u);
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(GetProfileInt(L"SMA1", L"NumRec", 0), 20u);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"pw");
    EXPECT_EQ(home.Read("kvpda-registry.txt").find("pw\n"), std::string::npos);
    // A batch over a file that is not ours writes nothing.
    home.Write("kvpda-registry.txt", "foreign\n");
    {
        CProfileWriteBatch batch;
        EXPECT_FALSE(WriteProfileInt(L"General", L"Language", 2));
    }
    EXPECT_EQ(home.Read("kvpda-registry.txt"), "foreign\n");
}

TEST(SecretTest, ADamagedKeyIsReplacedOnTheNextWrite) {
    TempHome home;
    home.Write("kvpda-registry.key", "short");
    EXPECT_EQ(GetProfileString(L"General", L"Password", L"none"), L"none");
    ASSERT_TRUE(WriteProfileString(L"General", L"Password", L"abc"));
    EXPECT_EQ(home.Read("kvpda-registry.key").size(), 32u);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"abc");
    std::string stored;
    ASSERT_TRUE(ProtectSecret(L"x", stored));
    CString back;
    ASSERT_TRUE(UnprotectSecret(stored, back));
    EXPECT_EQ(back, L"x");
    EXPECT_FALSE(UnprotectSecret("AAAA", back));
}

// The registry stays readable by the user alone: a file of ours that came
// to be wider is written back at 0600, a narrower mode is kept, and one its
// owner may not write is left as it is.
TEST(RegistryTest, TheFileKeepsItsModeNeverWiderThanTheUsersAlone) {
    TempHome home;
    const std::string path = home.path() + "kvpda-registry.txt";
    struct Case {
        unsigned mode;
        bool written;
        unsigned after;
    };
    const Case cases[] = {{0644, true, 0600}, {0666, true, 0600}, {0640, true, 0600},
                          {0600, true, 0600}, {0200, true, 0200}, {0444, false, 0444},
                          {0400, false, 0400}};
    int value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 0));
        const std::string before = home.Read("kvpda-registry.txt");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(WriteProfileInt(L"General", L"Language", ++value) != FALSE, c.written);
        EXPECT_EQ(ModeOf(path), c.after);
        if (!c.written) {
            EXPECT_EQ(home.Read("kvpda-registry.txt"), before);
        }
        EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak"));
        ::chmod(path.c_str(), 0600);
    }
}

// A batch writes at its end what it read at its start: bytes written to
// the file in between (by the user, by another program) are kept beside
// before they are replaced; a file that is no longer ours is left alone.
TEST(RegistryTest, ABatchKeepsBesideWhatWasWrittenToTheFileDuringIt) {
    TempHome home;
    struct Case {
        const char* name;
        std::string meanwhile;  // empty: the file removed
        bool written, copied;
    };
    const Case cases[] = {
        {"another program's value", "KVPDA registry 1\n[KVPPC\\General]\nLanguage=dword:1\nServer1=sz:h:1\n", true, true},
        {"the user's comment", "KVPDA registry 1\n# mine\n[KVPPC\\General]\nLanguage=dword:1\n", true, true},
        {"a file not ours", "someone else's notes\n", false, false},
        {"removed", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* n : {"kvpda-registry.txt", "kvpda-registry.txt.bak"}) ::unlink((home.path() + n).c_str());
        ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 1));
        std::vector<CString> told;
        SetRegistryCopyNotice([&](const CString&, const CString& copy) { told.push_back(copy); });
        bool committed;
        {
            CProfileWriteBatch batch;
            EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 1u);  // read at the start
            if (c.meanwhile.empty()) ::unlink((home.path() + "kvpda-registry.txt").c_str());
            else home.Write("kvpda-registry.txt", c.meanwhile);
            EXPECT_TRUE(WriteProfileInt(L"SMA1", L"NumRec", 20));
            committed = batch.Commit();
        }
        SetRegistryCopyNotice(nullptr);
        EXPECT_EQ(committed, c.written);
        if (c.written) {
            EXPECT_EQ(GetProfileInt(L"SMA1", L"NumRec", 0), 20u);
            EXPECT_EQ(ModeOf(home.path() + "kvpda-registry.txt"), 0600u);
        } else {
            EXPECT_EQ(home.Read("kvpda-registry.txt"), c.meanwhile);
        }
        EXPECT_EQ(home.Exists("kvpda-registry.txt.bak"), c.copied);
        if (c.copied) {
            EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), c.meanwhile);
            EXPECT_EQ(told, std::vector<CString>{RegistryFilePath() + L".bak"});
        } else {
            EXPECT_TRUE(told.empty());
        }
    }
}

// On a file system without modes nor links (FAT through FUSE) the registry,
// its key and the copy of a hand-edited file are written all the same.
TEST(RegistryTest, WritesGoOnWhereTheFileSystemHasNoModesNorLinks) {
    TempHome home;
    NoFileModes noModes;
    NoHardLinks noLinks;
    const std::string user = "KVPDA registry 1\n# mine\n[KVPPC\\General]\nLanguage=dword:2\n";
    home.Write("kvpda-registry.txt", user);
    ASSERT_TRUE(WriteProfileString(L"General", L"Password", L"s3cret"));
    ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 1));
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), user);
    EXPECT_EQ(home.Read("kvpda-registry.key").size(), 32u);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"s3cret");
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 1u);
}

// What another program writes to the registry file while its rewrite is
// under way (the new file written, being synced) is kept beside, and the
// notice names the copy; on a file system that exchanges two names in one
// step and on one that cannot.
TEST(RegistryTest, WhatIsWrittenWhileTheRewriteIsUnderWayIsKeptBeside) {
    TempHome home;
    const std::string other = "KVPDA registry 1\n[KVPPC\\General]\nServer1=sz:h:1\n";
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "renames without flags");
        for (const char* n : {"kvpda-registry.txt", "kvpda-registry.txt.bak"}) ::unlink((home.path() + n).c_str());
        ASSERT_TRUE(WriteProfileInt(L"General", L"Language", 1));
        std::unique_ptr<NoRenameFlags> noFlags;
        if (!exchange) noFlags = std::make_unique<NoRenameFlags>();
        std::vector<CString> told;
        SetRegistryCopyNotice([&](const CString&, const CString& copy) { told.push_back(copy); });
        {
            auto during = DuringFsync([&](const std::string& synced) {
                if (synced.rfind(home.path() + "kvpda-registry.txt.tmp", 0) == 0) home.Write("kvpda-registry.txt", other);
            });
            EXPECT_TRUE(WriteProfileInt(L"General", L"Language", 2));
        }
        SetRegistryCopyNotice(nullptr);
        EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), other);
        EXPECT_EQ(told, std::vector<CString>{RegistryFilePath() + L".bak"});
        EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 2u);
        EXPECT_EQ(ModeOf(home.path() + "kvpda-registry.txt"), 0600u);
    }
}

// Where links fail, a key another writer put under the key's name just
// before this one's rename is never replaced: it is the key both use.
TEST(SecretTest, AKeyThatAppearsJustBeforeTheRenameIsTheOneUsed) {
    TempHome home;
    NoHardLinks noLinks;
    const std::string theirs(32, 'k');
    auto other = BeforeRename([&](const std::string&, const std::string& to) {
        if (to == home.path() + "kvpda-registry.key" && !home.Exists("kvpda-registry.key"))
            home.Write("kvpda-registry.key", theirs);
    });
    ASSERT_TRUE(WriteProfileString(L"General", L"Password", L"s3cret"));
    EXPECT_EQ(home.Read("kvpda-registry.key"), theirs);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"s3cret");
}
