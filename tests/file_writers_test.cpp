// Who may write a configuration file: a program running as root loads only
// what root alone may change; where access lists rule, wide groups' write
// access is warned of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_reader.h"
#include "foundation/log_sink.h"
#include "platform/file_access.h"
#include "platform/platform.h"
#include "support/fake_file_access.h"
#include "support/fake_platform.h"
#include "support/test_files.h"
#include "support/test_platform.h"

#if defined(_WIN32)
#include <windows.h>

#include <sddl.h>

#include "platform/win32/wide_write.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Checks which write permissions on a configuration file and its directory let ConfigReader load
// it, and the exact log text each outcome leaves. The fixture's tests feed made-up permissions
// through a FakeFileAccess into Load, which runs a real reader over a real file, so rows differ in
// permissions alone. Outside Windows, a second test sets real owners and modes and loads through
// SystemPlatform. On Windows, LetsOthersWrite is tried directly on security descriptors, without a
// reader.
WriteAccess RootOnly() {
    WriteAccess access;
    access.ownerIsSuperuser = true;
    access.groupIsSuperuser = true;
    return access;
}

// One row of the rule: the faked facts, then the outcome. A reason with loads true is expected as
// a warning, with loads false as an error.
struct WritersCase {
    const char* name;
    AccessModel model;
    bool superuser;
    WriteAccess file;
    WriteAccess directory;
    bool loads;
    std::string reason;  // "" for no message
};

class FileWritersTest : public ::testing::Test {
protected:
    // Loads a one-task file as the service does, with access telling who may write
    // it; returns what the load logged.
    std::string Load(FileAccess& access, bool* loaded) {
        const std::string path = dir_.File("morvane.ini");
        WriteFile(path, "+task=I,0,x\n");
        // The log is shared by every load of a test and grows, so its earlier text is remembered
        // and cut off the result. Each call then returns its own messages only.
        const std::string before = log_.Text();
        const Platform platform = Replaced(interfaces_, access);
        LogSink sink(platform);
        ConfigReader reader(sink, platform);
        *loaded = reader.Load(path.c_str()) == 1;
        if (*loaded) {
            EXPECT_EQ(reader.Keys().Count(), 1);
        } else {
            // A refused file must leave no keys behind and must give a nonzero code, so a caller
            // can tell refusal from an empty file.
            EXPECT_EQ(reader.Keys().Count(), 0);
            EXPECT_NE(reader.RefusalCode(), 0u);
        }
        return log_.Text().substr(before.size());
    }

    FakePlatform platform_;
    // Built from platform_, so it must stay declared after it: members are initialised in
    // declaration order.
    const Platform interfaces_ = platform_.Interfaces();
    TempDir dir_;
    ScopedLog log_;
};

TEST_F(FileWritersTest, TheRuleOfEachAccessModel) {
    WriteAccess groupWrites = RootOnly();
    groupWrites.groupMayWrite = true;
    // Copied before the group is changed, so the two rows differ in one flag: group write access
    // is accepted for root's group and refused for another.
    WriteAccess otherGroupWrites = groupWrites;
    otherGroupWrites.groupIsSuperuser = false;
    WriteAccess othersWrite = RootOnly();
    othersWrite.othersMayWrite = true;
    // Left at its defaults, which the row relies on to mean an owner other than root.
    WriteAccess userOwned;
    WriteAccess wide;
    wide.othersMayWrite = true;
    const AccessModel modes = AccessModel::kOwnerAndModes;
    const AccessModel lists = AccessModel::kAccessLists;
    const std::string path = dir_.File("morvane.ini");
    // The file and its directory are held to different rules: a group other than root's is refused
    // on the file but accepted on the directory. Under access lists, ownership does not count and
    // wide access only warns.
    const std::vector<WritersCase> cases = {
        {"root's alone", modes, true, RootOnly(), RootOnly(), true, ""},
        {"group root may write", modes, true, groupWrites, RootOnly(), true, ""},
        {"another group may write", modes, true, otherGroupWrites, RootOnly(), false, "its group may write it"},
        {"others may write", modes, true, othersWrite, RootOnly(), false, "others may write it"},
        {"owned by another user", modes, true, userOwned, RootOnly(), false, "not owned by root"},
        {"others may write the directory", modes, true, RootOnly(), othersWrite, false,
         "others may write its directory"},
        {"the directory's group may write", modes, true, RootOnly(), otherGroupWrites, true, ""},
        {"not running as root, anything goes", modes, false, othersWrite, othersWrite, true, ""},
        {"lists: nobody else may write", lists, false, WriteAccess{}, WriteAccess{}, true, ""},
        {"lists: wide groups may write the file", lists, false, wide, wide, true,
         "Everyone, Users or Authenticated Users may write it"},
        {"lists: wide groups may write the directory", lists, false, WriteAccess{}, wide, true,
         "Everyone, Users or Authenticated Users may write its directory"},
    };
    for (const WritersCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileAccess access;
        access.model = c.model;
        access.superuser = c.superuser;
        access.file = c.file;
        access.directory = c.directory;
        bool loaded = false;
        const std::string log = Load(access, &loaded);
        EXPECT_EQ(loaded, c.loads);
        const std::string kind = c.loads ? "File access warning : " : "File access error : ";
        // Whole-text equality also proves that nothing else was logged. "others may write it"
        // under modes gives "File access error : ", the path, " : others may write it" and a line
        // feed.
        EXPECT_EQ(log, c.reason.empty() ? "" : kind + path + " : " + c.reason + "\n");
    }
}

TEST_F(FileWritersTest, WhatCannotBeToldRefusesForRootAndIsNotWarnedOf) {
    // Model and superuser stay at the fake's defaults, under which the first two loads expect
    // root's rule to apply.
    FakeFileAccess access;
    const std::string path = dir_.File("morvane.ini");
    bool loaded = true;
    access.fileKnown = false;
    EXPECT_EQ(Load(access, &loaded), "File access error : " + path + " : who may write it cannot be told\n");
    EXPECT_FALSE(loaded);
    access.fileKnown = true;
    // The file must now pass by itself, so that the unknown directory is the sole ground for
    // refusal.
    access.file = RootOnly();
    access.directoryKnown = false;
    EXPECT_EQ(Load(access, &loaded), "File access error : " + path + " : who may write its directory cannot be told\n");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(access.directoryAsked, dir_.Path());
    // The directory is still unknown here, so this load has neither answer and must still succeed
    // in silence.
    access.model = AccessModel::kAccessLists;
    access.fileKnown = false;
    EXPECT_EQ(Load(access, &loaded), "");
    EXPECT_TRUE(loaded);
}

#if !defined(_WIN32)
// The real rule on real files: owner, mode bits and the directory's mode.
TEST(RealFileWritersTest, OwnerModeAndDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "the rule applies to a program running as root";
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t fileMode;
        mode_t directoryMode;
        std::string reason;
    };
    // Ownership by user 1000 is refused even at 0644, since an owner can always change the mode.
    // The sticky bit limits who may remove or rename entries, yet 01777 is refused just like 0777.
    const std::vector<Case> cases = {
        {"0644 root", 0, 0, 0644, 0755, ""},
        {"0664 group root", 0, 0, 0664, 0755, ""},
        {"0600 in a directory its group may write", 0, 1000, 0600, 0775, ""},
        {"0664 another group", 0, 1000, 0664, 0755, "its group may write it"},
        {"0666", 0, 0, 0666, 0755, "others may write it"},
        {"owned by user 1000", 1000, 0, 0644, 0755, "not owned by root"},
        {"a directory anyone may write", 0, 0, 0644, 0777, "others may write its directory"},
        {"a sticky directory anyone may write", 0, 0, 0644, 01777, "others may write its directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScopedLog log;
        const std::string path = dir.File("morvane.ini");
        WriteFile(path, "+task=I,0,/bin/true\n");
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        // chmod ignores the umask, so the file gets exactly the bits of its row, whatever mode it
        // was created with.
        ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(dir.Path().c_str(), c.directoryMode), 0);
        const Platform system = SystemPlatform();
        LogSink sink(system);
        ConfigReader reader(sink, system);
        const int loaded = reader.Load(path.c_str());
        // The outcome is already held in loaded, so restoring the directory's mode cannot affect
        // it.
        chmod(dir.Path().c_str(), 0755);
        EXPECT_EQ(loaded, c.reason.empty() ? 1 : 0);
        EXPECT_EQ(log.Text(), c.reason.empty() ? "" : "File access error : " + path + " : " + c.reason + "\n");
    }
}
#endif

#if defined(_WIN32)
// Wine enforces no access lists: the rule is tried on descriptors built from SDDL.
TEST(WideWriteTest, DescriptorsFromSddl) {
    struct Case {
        const char* sddl;
        bool othersMayWrite;
    };
    // WD names Everyone as the trustee but the right to change the access list in the rights
    // field. An inherit-only entry (IO) does not apply to the object itself, and a deny placed
    // first beats the allow after it. One account with full access is no wide group. The last row
    // has no access list at all, which grants everyone access.
    const std::vector<Case> cases = {
        {"D:(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)", false},
        {"D:(A;;FA;;;WD)", true},
        {"D:(A;;FR;;;WD)(A;;FR;;;AU)", false},
        {"D:(A;;FW;;;BU)", true},
        {"D:(A;;0x2;;;AU)", true},
        {"D:(A;;0x4;;;BU)", true},
        {"D:(A;;GA;;;WD)", true},
        {"D:(A;;GW;;;AU)", true},
        {"D:(A;;WD;;;BU)", true},
        {"D:(A;OICIIO;FA;;;BU)(A;;FR;;;BU)", false},
        {"D:(D;;FA;;;WD)(A;;FA;;;WD)", false},
        {"D:(A;;FA;;;S-1-5-21-1-2-3-1001)", false},
        {"O:BAG:BA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sddl);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.sddl, SDDL_REVISION_1, &descriptor, nullptr));
        // EXPECT rather than ASSERT, so that a mismatch still reaches LocalFree, which the
        // converted descriptor needs.
        EXPECT_EQ(LetsOthersWrite(descriptor), c.othersMayWrite);
        LocalFree(descriptor);
    }
    // A null access list lets everyone in. (Wine's reading of "D:NO_ACCESS_CONTROL"
    // gives an empty list instead, so this one is built by hand.)
    SECURITY_DESCRIPTOR open;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    // TRUE marks the list as present and nullptr makes it null; FALSE there would repeat the
    // absent list of the table's last row.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_TRUE(LetsOthersWrite(&open));
}
#endif

}  // namespace
