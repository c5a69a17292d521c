// The platform's interfaces as tests and decorators use them: each one replaced
// alone, put back, and the one rule that the system's process creation and the
// check share.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/command_script.h"
#include "support/fake_platform.h"
#include "support/relocated_file_system.h"
#include "support/test_platform.h"
#include "support/test_files.h"

namespace {

TEST(PlatformInterfaces, EachIsReplacedAloneAndPutBack) {
    FakePlatform fake;
    const Platform system = SystemPlatform();
    EXPECT_EQ(&system.clock, &SystemClock());
    {
        const Platform clock = Replaced(system, static_cast<Clock&>(fake));
        EXPECT_EQ(&clock.clock, static_cast<Clock*>(&fake));
        EXPECT_EQ(clock.clock.Now(), fake.now);
        // Every other interface is still the system's.
        EXPECT_EQ(&clock.files, &SystemFileSystem());
        EXPECT_EQ(&clock.processes, &SystemProcessStarter());
        EXPECT_EQ(&clock.waiter, &SystemWaiter());
        EXPECT_EQ(&clock.errors, &SystemErrorTexts());
        EXPECT_EQ(&clock.service, &SystemServiceHost());
        EXPECT_EQ(&clock.registry, &SystemServiceRegistry());
        EXPECT_EQ(&clock.events, &SystemEventLog());
        EXPECT_EQ(&clock.console, &SystemConsoleEvents());
        {
            FakePlatform inner;
            const Platform nested = Replaced(clock, static_cast<Clock&>(inner));
            EXPECT_EQ(&nested.clock, static_cast<Clock*>(&inner));
        }
        EXPECT_EQ(&clock.clock, static_cast<Clock*>(&fake));
    }
    EXPECT_EQ(&system.clock, &SystemClock());

    // Replacing one by the one it replaced gives the platform back.
    const Platform errors = Replaced(system, static_cast<ErrorTexts&>(fake));
    EXPECT_EQ(&errors.errors, static_cast<ErrorTexts*>(&fake));
    EXPECT_EQ(&system.errors, &SystemErrorTexts());
    const Platform back = Replaced(errors, system.errors);
    EXPECT_EQ(&back.errors, &SystemErrorTexts());
}

// The decorator changes the executable's path and nothing else.
TEST(PlatformInterfaces, RelocatedFileSystemAnswersOnlyThePathItself) {
    TempDir dir;
    const std::string executable = dir.File("morvane.exe");
    RelocatedFileSystem relocated(executable);
    char path[512];
    ASSERT_TRUE(relocated.ExecutablePath(path, sizeof path, nullptr));
    EXPECT_EQ(std::string(path), executable);
    uint32_t error = kNoError;
    EXPECT_FALSE(relocated.ExecutablePath(path, static_cast<int>(executable.size()), &error));
    EXPECT_NE(error, kNoError);

    char relocatedName[64];
    char systemName[64];
    ASSERT_TRUE(relocated.ComputerName(relocatedName, sizeof relocatedName, nullptr));
    ASSERT_TRUE(SystemFileSystem().ComputerName(systemName, sizeof systemName, nullptr));
    EXPECT_STREQ(relocatedName, systemName);
    FileTimes times;
    error = kNoError;
    EXPECT_FALSE(relocated.ReadFileTimes(dir.File("absent.ini").c_str(), &times, &error));
    EXPECT_EQ(error, 2u);  // ENOENT and ERROR_FILE_NOT_FOUND alike
}

// The path's stamps, read without opening the file, are those the open file gives:
// written, rewritten in place at another size, and replaced by a rename (a new
// creation time). Nothing but a regular file has them.
TEST(PlatformFiles, ThePathsStampsAreThoseOfTheOpenFile) {
    TempDir dir;
    const std::string ini = dir.File("morvane.ini");
    const std::string other = dir.File("other.ini");
    FileSystem& files = SystemFileSystem();
    struct Step {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Step> steps = {
        {"written", [&] { WriteFile(ini, "unit=1\n"); }},
        {"rewritten in place, longer", [&] { WriteFile(ini, "unit=1\n+task=1,1,x\n"); }},
        {"replaced by a rename",
         [&] {
             WriteFile(other, "unit=60\n");
             std::filesystem::remove(ini);
             std::filesystem::rename(other, ini);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.make();
        FileTimes opened, byPath;
        ASSERT_TRUE(files.ReadFileTimes(ini.c_str(), &opened, nullptr));
        ASSERT_TRUE(files.ReadPathTimes(ini.c_str(), &byPath, nullptr));
        EXPECT_EQ(byPath.creation, opened.creation);
        EXPECT_EQ(byPath.lastWrite, opened.lastWrite);
        EXPECT_EQ(byPath.size, opened.size);
        EXPECT_EQ(byPath.size, std::filesystem::file_size(ini));
    }
    for (const std::string& path : {dir.File("absent.ini"), dir.Path()}) {
        SCOPED_TRACE(path);
        FileTimes times;
        uint32_t error = kNoError;
        EXPECT_FALSE(files.ReadPathTimes(path.c_str(), &times, &error));
        EXPECT_NE(error, kNoError);
    }
}

struct ScriptCase {
    const char* path;
    bool script;
};

TEST(CommandScript, TheTwoExtensionsInAnyLetterCase) {
    const std::vector<ScriptCase> cases = {
        {"C:\\Jobs\\backup.cmd", true}, {"backup.CMD", true},  {"run.Bat", true},     {"/opt/x.bat", true},
        {".cmd", true},                 {"backup.cmdx", false}, {"backup.bat.exe", false}, {"cmd", false},
        {"backupcmd", false},           {"", false},            {"backup.cm", false},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsCommandScript(c.path), c.script);
    }
}

}  // namespace
