// Settings store: persistence, key rules, recovery from torn writes and damaged files, and crash
// safety of the write sequence under SIGKILL.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/storage/Crc32.h"
#include "engine/storage/SettingsStore.h"
#include "support/ChildProgress.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

// Runs the settings store against real files in a scratch folder and compares the results byte for
// byte with text signed by the same checksum function. Most tests put the folder into some state,
// open a store, which is when loading and recovery happen, then write again and look at the
// settings file and its .bak, .tmp and .corrupt.N neighbours. A store is reopened on the same path
// to prove that a value came from disk and not from memory. The last test kills a writing child
// process over and over and checks what is left on disk.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is flushed and closed when it goes out of scope, so a store opened after this call
// sees the complete bytes. Binary mode keeps line ends and control characters as given.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A settings file with the given KEY=VALUE lines and a correct checksum, so that only the rule
// under test can reject it.
std::string signedFile(const std::string& lines) {
    // The checksum covers the header line and the given lines, including their line breaks, but
    // not the crc32 line itself. Non-empty lines must therefore end in a line break, or the
    // checksum line would be glued to the last value.
    std::string text = std::string(SettingsStore::kHeader) + "\n" + lines;
    char crc[16];
    // Eight upper-case hex digits padded with zeros, so a checksum of 0x1AB is written as
    // 000001AB; with the terminator that takes 9 of the 16 bytes.
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(engine::crc32(text)));
    return text + "crc32=" + crc + "\n";
}

// Counts occurrences of the needle, so two on one line count twice. Callers pass text that a
// diagnostic contains once, which makes the result the number of messages.
int countLines(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run at the same time in separate
        // folders. A folder left by an earlier run with the same id is removed next.
        dir = fs::temp_directory_path() / ("lr-settings-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "settings.txt").string();
    }
    void TearDown() override {
        // The quiet switch outlives a test that turned it on, and later tests capture stderr to
        // count messages. Resetting it here also covers a test that a failed ASSERT ended early.
        engine::setDiagQuiet(false);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string file;
};

TEST_F(SettingsStoreTest, ValuesSurviveARestartAndAbsentKeysReadZero) {
    {
        SettingsStore s(file);
        EXPECT_TRUE(s.lastProblem().empty());
        EXPECT_EQ(s.getInt("coins"), 0);
        EXPECT_EQ(s.getInt("coins", 7), 7);
        EXPECT_FALSE(s.hasKey("coins"));
        EXPECT_FALSE(fs::exists(file)) << "reading never creates the file";
        ASSERT_TRUE(s.setInt("coins", 120));
        ASSERT_TRUE(s.setInt("levels", 3));
        ASSERT_TRUE(s.setInt("min", INT32_MIN));
        ASSERT_TRUE(s.setInt("max", INT32_MAX));
        ASSERT_TRUE(s.setInt("a key with spaces ~!", -5));
    }
    // The first store is already destroyed, so these values can only come from the file.
    SettingsStore s(file);
    EXPECT_TRUE(s.lastProblem().empty());
    EXPECT_EQ(s.getInt("coins"), 120);
    EXPECT_EQ(s.getInt("levels"), 3);
    EXPECT_EQ(s.getInt("min"), INT32_MIN);
    EXPECT_EQ(s.getInt("max"), INT32_MAX);
    EXPECT_EQ(s.getInt("a key with spaces ~!"), -5);
    EXPECT_TRUE(s.hasKey("levels"));
    EXPECT_EQ(s.getInt("never"), 0);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    // The file is plain text, sorted by key, signed by its last line.
    EXPECT_EQ(readFile(file), signedFile("a key with spaces ~!=-5\ncoins=120\nlevels=3\nmax=2147483647\n"
                                         "min=-2147483648\n"));
}

TEST_F(SettingsStoreTest, KeepsThePreviousFileAsBackup) {
    SettingsStore s(file);
    // The first write has no earlier file to keep. The second moves the coins=1 file to .bak
    // before coins=2 takes its place.
    s.setInt("coins", 1);
    s.setInt("coins", 2);
    EXPECT_EQ(readFile(file + ".bak"), signedFile("coins=1\n"));
    EXPECT_EQ(readFile(file), signedFile("coins=2\n"));
}

TEST_F(SettingsStoreTest, RefusesBadKeysWithoutChangingAnything) {
    engine::setDiagQuiet(true);
    SettingsStore s(file);
    ASSERT_TRUE(s.setInt("coins", 5));
    const std::string before = readFile(file);
    // One entry per rule: empty, one character over the limit of 64, the separator, control
    // characters, NUL, DEL and bytes outside ASCII. The NUL key gives its length of 5, since
    // otherwise it would shrink to the valid key "nul".
    const std::string bad[] = {"",          std::string(65, 'k'),     "a=b",  "a\nb",
                               "tab\there", std::string("nul\0x", 5), "\x7F", "caf\xC3\xA9"};
    for (const std::string& key : bad) {
        SCOPED_TRACE(::testing::PrintToString(key));
        EXPECT_FALSE(SettingsStore::isValidKey(key));
        EXPECT_FALSE(s.setInt(key, 1));
        EXPECT_FALSE(s.hasKey(key));
    }
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(readFile(file), before);
    EXPECT_TRUE(s.setInt(std::string(64, 'k'), 1)) << "64 characters is the longest key";
}

TEST_F(SettingsStoreTest, RecoversFromInterruptedWrites) {
    struct Case {
        const char* why;
        bool truncateMain; // main file cut short (a write that bypassed the rename)
        bool removeMain;   // the player deleted the file to start over
        int expected;
        bool reported;
        int backupAfter; // the backup's value after the next write
    };
    // Before each case the main file holds coins=2 and the backup coins=1, so the value read tells
    // the source: 2 is the main file, 1 the backup and 0 neither.
    const Case cases[] = {
        {"a leftover .tmp beside an intact file is ignored", false, false, 2, false, 2},
        {"main removed by the player: start empty, leave the backup alone", false, true, 0, true, 1},
        {"a torn main file is set aside and the backup used", true, false, 1, true, 1},
    };
    engine::setDiagQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            SettingsStore s(file);
            s.setInt("coins", 1);
            s.setInt("coins", 2);
        }
        const std::string main = readFile(file);
        // Half a file under the temporary name is what a write stopped midway leaves. It is
        // planted in every case, and opening the store must remove it.
        writeFile(file + ".tmp", main.substr(0, main.size() / 2));
        // Cutting 5 bytes drops the final line break and the last four checksum digits, while the
        // values stay readable. The checksum line alone has to give the damage away.
        if (c.truncateMain) writeFile(file, main.substr(0, main.size() - 5));
        if (c.removeMain) fs::remove(file);

        SettingsStore s(file);
        EXPECT_EQ(s.getInt("coins"), c.expected);
        EXPECT_EQ(!s.lastProblem().empty(), c.reported) << s.lastProblem();
        EXPECT_FALSE(fs::exists(file + ".tmp"));
        // Only a damaged file is set aside; a removed one leaves nothing to keep.
        EXPECT_EQ(fs::exists(file + ".corrupt.1"), c.truncateMain);
        // The next write goes through and keeps the recovered generation as the backup.
        ASSERT_TRUE(s.setInt("coins", 3));
        EXPECT_EQ(SettingsStore(file).getInt("coins"), 3);
        EXPECT_EQ(readFile(file + ".bak"), signedFile("coins=" + std::to_string(c.backupAfter) + "\n"));
    }
}

// Files the store must neither trust nor replace: one it cannot read, something that is not a
// regular file, and links planted where the write creates its temporary file.
TEST_F(SettingsStoreTest, NeverReplacesWhatItCannotReadOrDoesNotOwn) {
    struct Case {
        const char* why;
        std::function<void(const std::string& file)> plant; // after two good writes (coins 1, then 2)
        bool plantAfterOpen;                                // planted between opening the store and its next write
        int32_t coins;                                      // value seen after opening
        // With reported set, lastProblem() has text and the next write must return false. With
        // refused set, the path itself is not a regular file, and the backup is not shown either,
        // so coins reads 0.
        bool reported, refused;
        std::function<void(const std::string& file)> check; // after a write of coins=3
    };
    // The victim lies inside the folder that is emptied before each case, so the plant functions
    // that need it write it anew.
    const std::string victim = (dir / "victim.txt").string();
    auto victimIntact = [victim](const std::string&) { EXPECT_EQ(readFile(victim), "keep me"); };
    const std::vector<Case> cases = {
        {"a file whose reads fail (I/O error) is left in place; the backup is shown",
         [](const std::string& f) {
             fs::remove(f);
             // This opens as a regular file, but reading from its start fails because nothing is
             // mapped at address zero. That gives a read error without a faulty disk.
             fs::create_symlink("/proc/self/mem", f);
         },
         false, 1, true, false,
         [](const std::string& f) {
             EXPECT_TRUE(fs::is_symlink(f)) << "the unreadable file was replaced";
             EXPECT_EQ(readFile(f + ".bak"), signedFile("coins=1\n"));
         }},
        {"a FIFO in the file's place is refused, not read and not replaced",
         [](const std::string& f) {
             fs::remove(f);
             // A plain blocking open of a FIFO waits for a writer, and there is none here, so a
             // store that tried to read it that way would hang the test.
             ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0);
         },
         false, 0, true, true, [](const std::string& f) { EXPECT_TRUE(fs::is_fifo(f)); }},
        {"a folder in the file's place is refused",
         [](const std::string& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         false, 0, true, true, [](const std::string& f) { EXPECT_TRUE(fs::is_directory(f)); }},
        {"a device is refused",
         [](const std::string& f) {
             fs::remove(f);
             // Reading the null device gives no bytes, which would look like an empty, damaged
             // file if the type were not checked. The check that the link is still there shows
             // that no rename replaced it.
             fs::create_symlink("/dev/null", f);
         },
         false, 0, true, true, [](const std::string& f) { EXPECT_TRUE(fs::is_symlink(f)); }},
        {"a link planted as the temporary file while the game runs is not written through",
         [victim](const std::string& f) {
             writeFile(victim, "keep me");
             fs::create_symlink(victim, f + ".tmp");
         },
         true, 2, false, false, victimIntact},
        {"a link left as the temporary file is removed at start, not followed",
         [victim](const std::string& f) {
             writeFile(victim, "keep me");
             fs::create_symlink(victim, f + ".tmp");
         },
         false, 2, false, false, victimIntact},
        {"a link planted as the backup is replaced, not written through",
         [victim](const std::string& f) {
             writeFile(victim, "keep me");
             // Two writes have already made a backup, and creating a link fails where a name
             // exists, so the old one goes first.
             fs::remove(f + ".bak");
             fs::create_symlink(victim, f + ".bak");
         },
         true, 2, false, false, victimIntact},
    };
    engine::setDiagQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            SettingsStore s(file);
            s.setInt("coins", 1);
            s.setInt("coins", 2);
        }
        if (!c.plantAfterOpen) c.plant(file);
        SettingsStore s(file);
        // Opening a store clears a leftover temporary file, so a link meant to meet the write
        // itself has to be planted after that.
        if (c.plantAfterOpen) c.plant(file);
        EXPECT_EQ(s.getInt("coins"), c.coins);
        EXPECT_EQ(!s.lastProblem().empty(), c.reported) << s.lastProblem();
        EXPECT_EQ(s.refusedPath(), c.refused);
        // In memory the value changes either way; the return value says whether it reached the
        // disk.
        EXPECT_EQ(s.setInt("coins", 3), !c.reported) << "a write to a file that could not be read";
        EXPECT_EQ(s.getInt("coins"), 3) << "kept in memory for the session";
        c.check(file);
        bool anyAside = false;
        for (const auto& entry : fs::directory_iterator(dir))
            anyAside |= entry.path().string().find(".corrupt.") != std::string::npos;
        // Setting a file aside is for content that was read and found damaged. Renaming one that
        // could not be read would take it from its place.
        EXPECT_FALSE(anyAside);
        if (!c.reported) {
            // Reopening proves the write was durable, which makes sense just for the cases where
            // it was allowed.
            EXPECT_EQ(SettingsStore(file).getInt("coins"), 3);
        }
    }
}

// Without permission to read, as for an I/O error (root reads anything, so only as a user).
TEST_F(SettingsStoreTest, AFileWithoutReadPermissionIsKeptAsItIs) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    {
        SettingsStore s(file);
        s.setInt("coins", 7);
    }
    fs::permissions(file, fs::perms::none);
    // Built from the known value, because the file cannot be read while its permissions are
    // removed.
    const std::string before = signedFile("coins=7\n");
    {
        ::testing::internal::CaptureStderr();
        SettingsStore s(file);
        s.setInt("coins", 8);
        s.setInt("coins", 9);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Opening the store and both writes meet the same problem, yet the user gets one message.
        EXPECT_EQ(countLines(err, "settings:"), 1) << err;
        EXPECT_EQ(s.getInt("coins"), 9);
    }
    // The test needs its own read access back before it can compare the content.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), before);
}

TEST_F(SettingsStoreTest, ChangesApplyTogetherInOneWrite) {
    engine::setDiagQuiet(true);
    SettingsStore s(file);
    ASSERT_TRUE(s.apply(engine::SettingsChanges().setInt("coins", 1).setInt("levels", 2)));
    // Erasing a key that does not exist is no error and leaves the other changes in force.
    ASSERT_TRUE(s.apply(engine::SettingsChanges().setInt("coins", 5).setInt("levels", 6).erase("never")));
    // One write: the backup is the whole state before, never a state with only one key changed.
    EXPECT_EQ(readFile(file + ".bak"), signedFile("coins=1\nlevels=2\n"));
    EXPECT_EQ(readFile(file), signedFile("coins=5\nlevels=6\n"));

    // A bad key refuses the whole set.
    EXPECT_FALSE(s.apply(engine::SettingsChanges().setInt("coins", 9).setInt("bad=key", 1)));
    EXPECT_EQ(s.getInt("coins"), 5);
    EXPECT_EQ(readFile(file), signedFile("coins=5\nlevels=6\n"));

    // Clearing is durable, and changes after the clear still apply.
    ASSERT_TRUE(s.apply(engine::SettingsChanges().erase("levels").clear().setInt("sound", 1)));
    EXPECT_EQ(readFile(file), signedFile("sound=1\n"));
    ASSERT_TRUE(s.clear());
    SettingsStore again(file);
    // An empty store is saved as a signed file without values. If clearing just deleted the file,
    // the backup beside it would make this open report a problem, as it does when the player
    // removes the main file.
    EXPECT_TRUE(again.lastProblem().empty()) << again.lastProblem();
    EXPECT_EQ(again.size(), 0u);
    EXPECT_EQ(readFile(file + ".bak"), signedFile("sound=1\n"));
}

// One damaged file. The reason must appear in the reported problem, which shows that the intended
// rule rejected the content and not another one that happened to apply.
struct DamagedCase {
    const char* why;
    std::string content;
    const char* reason; // part of the reported problem
};

std::vector<DamagedCase> damagedCases() {
    std::string huge;
    // The lines alone pass the size limit, and the keys are valid and distinct, so size is the one
    // reason to refuse the file once it is signed.
    for (int i = 0; huge.size() <= SettingsStore::kMaxFileSize; ++i) huge += "key" + std::to_string(i) + "=1\n";
    std::string binary;
    // The multiplier is odd, so 256 steps visit each byte value once and 512 bytes hold each
    // twice. The sequence starts 11, 48, 85 and is the same on every run.
    for (int i = 0; i < 512; ++i) binary.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    std::string edited = signedFile("coins=120\n");
    // Turns coins=120 into coins=920 and keeps the checksum made for 120.
    edited[edited.find("120")] = '9';
    return {
        {"empty file", "", "empty"},
        {"binary garbage", binary, "first line"},
        {"torn before the checksum", signedFile("coins=120\n").substr(0, 30), "checksum line is missing"},
        {"edited value, checksum mismatch", edited, "checksum does not match"},
        {"huge file with a valid checksum", signedFile(huge), "64 KiB"},
        {"value beyond 32 bits", signedFile("coins=99999999999\n"), "out of the 32-bit range"},
        {"one past INT32_MAX", signedFile("coins=2147483648\n"), "out of the 32-bit range"},
        {"one below INT32_MIN", signedFile("coins=-2147483649\n"), "out of the 32-bit range"},
        {"beyond 64 bits", signedFile("coins=999999999999999999999999\n"), "out of the 32-bit range"},
        {"not a number", signedFile("coins=12abc\n"), "not a whole number"},
        {"plus sign", signedFile("coins=+5\n"), "not a whole number"},
        {"empty value", signedFile("coins=\n"), "not a whole number"},
        {"carriage return", signedFile("coins=5\r\n"), "not a whole number"},
        {"line without '='", signedFile("coins\n"), "not KEY=VALUE"},
        {"control character in key", signedFile("co\x01ns=5\n"), "bad key"},
        {"repeated key", signedFile("coins=1\ncoins=2\n"), "repeats"},
        {"other format version", "lanerunner-settings 2\ncrc32=00000000\n", "first line"},
    };
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedOnceSetAsideAndReplacedByTheBackup) {
    for (const DamagedCase& c : damagedCases()) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            SettingsStore s(file);
            s.setInt("coins", 1);
            s.setInt("coins", 2);
        }
        // Overwrites the main file directly and leaves the backup at coins=1, so reading 1 below
        // proves the fallback.
        writeFile(file, c.content);

        ::testing::internal::CaptureStderr();
        SettingsStore s(file);
        EXPECT_EQ(s.getInt("coins"), 1) << "the backup's value";
        s.setInt("coins", 3);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(countLines(err, "settings:"), 1) << err;
        EXPECT_NE(s.lastProblem().find(c.reason), std::string::npos) << s.lastProblem();
        EXPECT_NE(s.lastProblem().find("restored the previous copy"), std::string::npos) << s.lastProblem();
        // The folder is fresh for each case, so the number is 1.
        EXPECT_EQ(readFile(file + ".corrupt.1"), c.content) << "kept aside byte for byte";
        // The bad file is gone, so the next start is clean.
        SettingsStore again(file);
        EXPECT_TRUE(again.lastProblem().empty()) << again.lastProblem();
        EXPECT_EQ(again.getInt("coins"), 3);
    }
}

TEST_F(SettingsStoreTest, DamagedFileWithoutUsableBackupGivesEmptySettings) {
    engine::setDiagQuiet(true);
    // The checksum is right and the value does not fit, so the file is rejected for its content.
    const std::string bad = signedFile("coins=99999999999\n");
    // No backup at all.
    writeFile(file, bad);
    {
        SettingsStore s(file);
        EXPECT_EQ(s.size(), 0u);
        EXPECT_NE(s.lastProblem().find("starting with empty settings"), std::string::npos) << s.lastProblem();
        EXPECT_TRUE(fs::exists(file + ".corrupt.1"));
    }
    // Both damaged: each is kept aside under the first free number.
    writeFile(file, bad);
    writeFile(file + ".bak", "\x00\xFF garbage");
    SettingsStore s(file);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_NE(s.lastProblem().find("backup"), std::string::npos) << s.lastProblem();
    // The name ending in 1 is still taken from the first half of the test, so the main file gets 2
    // and the backup, set aside after it, gets 3.
    EXPECT_EQ(readFile(file + ".corrupt.2"), bad);
    EXPECT_EQ(readFile(file + ".corrupt.3"), "\x00\xFF garbage");
    EXPECT_FALSE(fs::exists(file + ".bak"));
    ASSERT_TRUE(s.setInt("levels", 4));
    EXPECT_EQ(SettingsStore(file).getInt("levels"), 4);
}

TEST_F(SettingsStoreTest, EmptyPathWorksInMemoryAndSaysSo) {
    ::testing::internal::CaptureStderr();
    // Braces are needed: with parentheses this line would declare a function named s instead of
    // creating a store.
    SettingsStore s{std::string()};
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s.persistent());
    EXPECT_EQ(countLines(err, "in memory only"), 1) << err;
    EXPECT_FALSE(s.lastProblem().empty());
    // A store without a path has no file to fall behind, so its writes succeed, unlike those of a
    // store whose file cannot be written.
    EXPECT_TRUE(s.setInt("coins", 9));
    EXPECT_EQ(s.getInt("coins"), 9);
}

TEST_F(SettingsStoreTest, FailedWriteIsReportedOnceAndRetriedByTheNextWrite) {
    // The store does not create missing folders, so writes fail until the test makes this one.
    const std::string inMissingFolder = (dir / "sub" / "settings.txt").string();
    ::testing::internal::CaptureStderr();
    SettingsStore s(inMissingFolder);
    EXPECT_FALSE(s.setInt("coins", 5));
    EXPECT_FALSE(s.setInt("levels", 2));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err, "could not save"), 1) << err;
    EXPECT_EQ(s.getInt("coins"), 5) << "kept in memory for this session";

    fs::create_directories(dir / "sub");
    EXPECT_TRUE(s.setInt("levels", 2)) << "same value, but the file is behind: written anyway";
    SettingsStore again(inMissingFolder);
    // The write that succeeded changed levels, yet coins is on disk too, because a write saves the
    // whole state.
    EXPECT_EQ(again.getInt("coins"), 5);
    EXPECT_EQ(again.getInt("levels"), 2);
}

TEST_F(SettingsStoreTest, NeverWritesAFileItWouldRefuseToRead) {
    engine::setDiagQuiet(true);
    SettingsStore s(file);
    int stored = 0;
    for (; stored < 10000; ++stored) {
        // 55 letters and 9 digits make the longest key allowed, 64 characters. With INT32_MIN a
        // line takes 77 bytes, so roughly 850 lines fill 64 KiB, well before the loop's limit.
        const std::string key = std::string(55, 'k') + std::to_string(100000000 + stored);
        if (!s.setInt(key, INT32_MIN)) break;
    }
    EXPECT_LT(stored, 10000) << "the size limit was never reached";
    EXPECT_LE(fs::file_size(file), SettingsStore::kMaxFileSize);
    SettingsStore again(file);
    EXPECT_TRUE(again.lastProblem().empty()) << again.lastProblem();
    // The loop leaves before counting the refused key, so the file must hold exactly the keys
    // whose writes were accepted.
    EXPECT_EQ(again.size(), static_cast<std::size_t>(stored));
}

// A child process counts "k" upwards, one durable write at a time, and publishes each value once
// setInt has returned; it is killed at random moments. The store must then read the last
// published value, or the one whose write was under way, and never find a damaged file.
TEST_F(SettingsStoreTest, SurvivesBeingKilledDuringWrites) {
    // The mapping must be shared: after a fork, ordinary memory is copied on write and the parent
    // would not see what the child publishes.
    auto* published = static_cast<std::atomic<int32_t>*>(
        ::mmap(nullptr, sizeof(std::atomic<int32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(published, MAP_FAILED);
    new (published) std::atomic<int32_t>(0);

    engine::setDiagQuiet(true); // recoveries after a kill are expected here
    // A fixed seed repeats the same delays in every run, although the exact point of each kill
    // still depends on scheduling.
    std::mt19937 rng(12345);
    int32_t current = 0;
    const int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The last round may have saved one value more than it published. Starting from the value
        // on disk makes the wait below end on a write of the new child: with 42 on disk, it waits
        // for 43.
        published->store(current);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            engine::setDiagQuiet(true);
            SettingsStore s(file);
            int32_t v = s.getInt("k");
            for (int i = 0; i < 1000000; ++i) {
                // Status 3 lets the parent tell a failed write from a kill. _exit skips the exit
                // handlers and buffered output the child inherited from the test runner.
                if (!s.setInt("k", ++v)) ::_exit(3);
                // Publishing comes after setInt has returned, so a published value is one the
                // store has promised to keep.
                published->store(v);
            }
            ::_exit(0);
        }
        // Every fifth kill lands while the child may still be opening the store; the others wait
        // for its first durable write, so a slow machine still kills in the middle of writing.
        const bool whileOpening = round % 5 == 0;
        if (!whileOpening) lrtest::waitUntilAbove(*published, current);
        // Up to 2 ms when aiming at the opening, up to 40 ms when aiming at the stream of writes.
        const int delayUs = std::uniform_int_distribution<int>(0, whileOpening ? 2000 : 40000)(rng);
        ::usleep(static_cast<useconds_t>(delayUs));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that nothing still writes to the folder or the
        // counter when they are read.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "a write failed in the child";

        const int32_t done = published->load();
        SettingsStore s(file);
        const int32_t read = s.getInt("k");
        // If 41 was published and the kill came during the write of 42, the file holds 41 or 42
        // depending on whether the write had taken effect.
        EXPECT_TRUE(read == done || read == done + 1) << "read " << read << ", last completed " << done;
        EXPECT_TRUE(s.lastProblem().empty()) << s.lastProblem();
        current = read;
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".corrupt."), std::string::npos) << entry.path();
    // Ten of the 50 rounds may be killed before writing. The other 40 wait for at least one write
    // each, so the counter reaches 40 or more.
    EXPECT_GE(current, kRounds * 4 / 5) << "a child was killed before its first write";
    RecordProperty("writes", current);
    ::munmap(published, sizeof(std::atomic<int32_t>));
}

// Two games on one file, each banking, unlocking and changing a setting of its own many times
// while a third reads the file: every change of both is in the file at the end, and the reader
// never finds the file missing, empty or damaged.
TEST_F(SettingsStoreTest, TwoGamesWritingAtOnceLoseNothingAndNeverShowAnEmptyFile) {
    {
        SettingsStore s(file);
        ASSERT_TRUE(s.setInt("coins", 0));
    }
    auto* started = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(started, MAP_FAILED);
    new (started) std::atomic<int>(0);
    constexpr int kWrites = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            engine::setDiagQuiet(true);
            SettingsStore s(file);
            ++*started;
            while (started->load() < 2) ::usleep(100);
            const std::string own = "own" + std::to_string(c);
            for (int i = 1; i <= kWrites; ++i) {
                engine::SettingsChanges bank;
                bank.add("coins", 9).atLeast("levels", i + c * 1000).setInt(own, i);
                if (!s.apply(bank)) ::_exit(3);
            }
            ::_exit(0);
        }
    }
    int polls = 0, bad = 0;
    std::string firstBad;
    for (int running = 2; running > 0;) {
        const std::string text = readFile(file);
        if (text.empty() || !fs::exists(file)) {
            ++bad;
            if (firstBad.empty()) firstBad = text.empty() ? "empty" : "missing";
        }
        ++polls;
        for (pid_t& pid : children) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed in a child";
                pid = -1;
                --running;
            }
        }
    }
    EXPECT_EQ(bad, 0) << "of " << polls << " reads; first: " << firstBad;
    SettingsStore s(file);
    EXPECT_TRUE(s.lastProblem().empty()) << s.lastProblem();
    EXPECT_EQ(s.getInt("coins"), 2 * kWrites * 9);
    EXPECT_EQ(s.getInt("levels"), kWrites + 1000);
    EXPECT_EQ(s.getInt("own0"), kWrites);
    EXPECT_EQ(s.getInt("own1"), kWrites);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    ::munmap(started, sizeof(std::atomic<int>));
}

// Each operation applies to what the file holds when written, not to what this game read when
// it started: a reset in one game is not undone by the other's next bank, and records only rise.
TEST_F(SettingsStoreTest, ChangesApplyToWhatTheFileHoldsNow) {
    SettingsStore a(file), b(file);
    ASSERT_TRUE(a.apply(engine::SettingsChanges().add("coins", 9).atLeast("levels", 2).atLeast("best_1", 300)));
    ASSERT_TRUE(b.apply(engine::SettingsChanges().add("coins", 9).atLeast("levels", 2).atLeast("best_1", 200)));
    EXPECT_EQ(b.getInt("coins"), 18) << "the other game's bank is seen after a write";
    EXPECT_EQ(b.getInt("best_1"), 300);
    ASSERT_TRUE(a.setInt("musicVolume", 40));
    EXPECT_EQ(a.getInt("coins"), 18);
    EXPECT_FALSE(b.hasKey("musicVolume"));
    EXPECT_TRUE(b.refresh()) << "a refresh shows the other game's write";
    EXPECT_EQ(b.getInt("musicVolume"), 40);
    ASSERT_TRUE(b.clear());
    ASSERT_TRUE(a.apply(engine::SettingsChanges().add("coins", 5).atLeast("levels", 3)));
    EXPECT_EQ(SettingsStore(file).getInt("coins"), 5) << "the reset stays: only the new bank is added";
    EXPECT_FALSE(SettingsStore(file).hasKey("musicVolume"));

    // Amounts that cannot be a bank store nothing; a stored negative bank counts as 0.
    engine::setDiagQuiet(true);
    EXPECT_FALSE(a.apply(engine::SettingsChanges().add("coins", -1).atLeast("levels", 9)));
    EXPECT_FALSE(a.apply(engine::SettingsChanges().add("coins", INT32_MAX)));
    EXPECT_EQ(SettingsStore(file).getInt("levels"), 3);
    writeFile(file, signedFile("coins=-2147483648\n"));
    SettingsStore c(file);
    ASSERT_TRUE(c.apply(engine::SettingsChanges().add("coins", 7)));
    EXPECT_EQ(SettingsStore(file).getInt("coins"), 7);
}

// A game stopped while it holds the lock (a debugger, a suspended process) is waited for a
// bounded time only; the change stays in memory, is said once, and is written once the lock is
// free again.
TEST_F(SettingsStoreTest, ALockHeldTooLongKeepsTheChangeInMemoryAndSaysSoOnce) {
    SettingsStore s(file);
    ASSERT_TRUE(s.setInt("levels", 2));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = ::open((file + ".lock").c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(3);
        (void)!::write(ready[1], "x", 1);
        for (;;) ::pause();
    }
    char x;
    ASSERT_EQ(::read(ready[0], &x, 1), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.apply(engine::SettingsChanges().add("coins", 9)));
    EXPECT_FALSE(s.setInt("musicVolume", 30));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(countLines(err, "another game"), 1) << err;
    EXPECT_EQ(s.getInt("coins"), 9) << "kept in memory";
    EXPECT_TRUE(s.unsaved());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(s.setInt("levels", 3)) << "the next write saves what waited";
    SettingsStore again(file);
    EXPECT_EQ(again.getInt("coins"), 9);
    EXPECT_EQ(again.getInt("musicVolume"), 30);
    EXPECT_EQ(again.getInt("levels"), 3);
    EXPECT_FALSE(s.unsaved());
}

} // namespace

// The browser's folder is a copy of settings kept outside (IndexedDB), shared by several tabs: a
// save replaces the file with the outside copy, puts this tab's changes onto it and copies it
// back. Changes are kept until the copy back is confirmed, so none is lost or counted twice.
TEST_F(SettingsStoreTest, ARebaseOntoAnotherCopyKeepsBothCopiesChanges) {
    std::string outside = signedFile("");
    SettingsStore tab(file);
    tab.trackUnconfirmed(true);
    // One save: hold, take the outside copy, rebase, copy back, confirm, release.
    const auto save = [&] {
        tab.holdWrites(true);
        writeFile(file, outside);
        EXPECT_TRUE(tab.rebase());
        outside = readFile(file);
        tab.confirmSaved();
        tab.holdWrites(false);
    };
    ASSERT_TRUE(tab.setInt("sound", 0)); // in the file, not yet outside
    outside = signedFile("coins=10\nlevels=2\n"); // another tab's bank reached the outside copy
    const uint32_t gen = tab.generation();
    save();
    EXPECT_EQ(SettingsStore(file).getInt("coins"), 10);
    EXPECT_EQ(SettingsStore(file).getInt("levels"), 2);
    EXPECT_TRUE(SettingsStore(file).hasKey("sound")) << "this tab's setting is put onto the other's bank";
    EXPECT_EQ(tab.getInt("coins"), 10);
    EXPECT_NE(tab.generation(), gen) << "the other tab's bank is shown";

    // A bank made while held is shown at once, written by the rebase, and once only.
    tab.holdWrites(true);
    const std::string before = readFile(file);
    ASSERT_TRUE(tab.apply(engine::SettingsChanges().add("coins", 5)));
    EXPECT_EQ(tab.getInt("coins"), 15);
    EXPECT_EQ(readFile(file), before) << "nothing is written while held";
    outside = signedFile("coins=13\nlevels=2\nsound=0\n"); // the other tab banked 3 more
    writeFile(file, outside);
    EXPECT_TRUE(tab.rebase());
    outside = readFile(file);
    tab.confirmSaved();
    tab.holdWrites(false);
    EXPECT_EQ(SettingsStore(file).getInt("coins"), 18);
    save(); // nothing waits: the file is shown as it is
    save();
    EXPECT_EQ(SettingsStore(file).getInt("coins"), 18) << "a confirmed bank is never added again";
    EXPECT_EQ(tab.getInt("coins"), 18);

    // A change made while held and not rebased is written once the hold ends.
    tab.holdWrites(true);
    ASSERT_TRUE(tab.setInt("music", 1));
    EXPECT_FALSE(SettingsStore(file).hasKey("music"));
    tab.holdWrites(false);
    EXPECT_EQ(SettingsStore(file).getInt("music"), 1);
    EXPECT_FALSE(tab.unsaved());
}
