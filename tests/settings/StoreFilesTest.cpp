/*
 * Checks what the store does to the file system: which folders and files it creates, with which
 * modes, and what it refuses to touch. Most tests prepare something at the store's path, run reads
 * and writes through the registry functions, then compare bytes, modes and folder listings with
 * those expected. Anything that is not a store of ours must make operations fail and stay as it
 * was, while a missing file only means that there are no settings yet. Preparation order matters,
 * since a write by the store can itself change modes.
 */
#include "StoreTesting.h"

#include <settings/Registry.h>
#include <settings/RegistryStore.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace vantrel {
namespace {

using namespace std::string_literals;
using storetest::Bytes;
using storetest::fileBytes;
using storetest::folderEntries;
using storetest::TempFolder;

// Names used to repeat a check for several settings, so that a refusal is seen to hold beyond the
// first call.
const char* const ValueNames[] = {"L3EncPath", "TOMPGPath", "DefaultEncoder"};

// Gives the permission bits without the file type, or 0 when the path cannot be examined. It
// follows links, so for a link it tells the mode of the target.
unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The parameter says whether the store's folder already exists.
class ReadingCreatesNothing : public ::testing::TestWithParam<bool> {};

TEST_P(ReadingCreatesNothing, NeitherFolderNorFile) {
    const bool folderExists = GetParam();
    TempFolder folder;
    const std::string storeFolder = folder.path() + "/config/vantrel";
    if (folderExists) {
        std::filesystem::create_directories(storeFolder);
    }
    RegistryStore store(storeFolder + "/registry.sqlite3");

    for (const char* name : ValueNames) {
        EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, name), RegValue{}) << name;
    }
    HKey key = 0;
    // A missing file is reported as a missing key, not as a bad database, so callers can treat it
    // as having no settings.
    EXPECT_EQ(store.openKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorFileNotFound);

    EXPECT_EQ(folderEntries(folder.path()),
              folderExists ? std::vector<std::string>{"config"} : std::vector<std::string>{});
    // Holds for both rows: the listing is empty for an empty folder and for one that does not
    // exist.
    EXPECT_EQ(folderEntries(storeFolder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Store, ReadingCreatesNothing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "FolderWithoutStore" : "NoFolder";
                         });

TEST(Store, FirstWriteCreatesPrivateFoldersAndFileAndLeavesNoJournal) {
    TempFolder folder;
    // With no mask at all, only the modes the store asks for decide.
    const mode_t savedMask = ::umask(0);
    RegistryStore store(folder.storePath());
    EXPECT_TRUE(WriteRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder", "TOMPG"s, RegSz));
    ::umask(savedMask);

    // Both levels that the store had to create are private, not just the innermost one.
    EXPECT_EQ(modeOf(folder.path() + "/config"), 0700U);
    EXPECT_EQ(modeOf(folder.path() + "/config/vantrel"), 0700U);
    EXPECT_EQ(modeOf(store.path()), 0600U);
    // The database is the only entry, so no journal file stays beside it after the write.
    EXPECT_EQ(folderEntries(folder.path() + "/config/vantrel"), std::vector<std::string>{"registry.sqlite3"});
    EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder"), RegValue{"TOMPG\0"s});
}

// A way to put something that is not a store of ours at the given path.
struct ForeignFile {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Keeps the row names, not raw bytes, in test listings.
void PrintTo(const ForeignFile& row, std::ostream* out) {
    *out << row.name;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Begins with the 16 bytes that open an SQLite database, so a check of those alone would accept
// the file. The rest, up to 8192 bytes, is a fixed pattern: 11, 48, 85 and so on, wrapping at 256.
// Being the same on every run, it makes a failure repeatable.
Bytes sqliteHeaderThenNoise() {
    Bytes bytes = storetest::bytesOf("SQLite format 3"s + '\0');
    for (int i = 0; bytes.size() < 8192; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    return bytes;
}

// A sound SQLite database with someone else's table: SQLite opens it without complaint, so the
// store has to tell by the contents that it is not its own.
void otherProgramsDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class NotAStore : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(NotAStore, ReadsGiveNothingWritesAreLostFileUntouched) {
    TempFolder folder;
    // Constructed before the file is made, so the foreign file is first met by the operations
    // below.
    RegistryStore store(folder.path() + "/registry.sqlite3");
    GetParam().make(store.path());
    // Wider than the 0600 the store gives its own file, so a store that tightened the mode before
    // recognising the file would be caught.
    std::filesystem::permissions(store.path(), static_cast<std::filesystem::perms>(0644));
    const auto before = fileBytes(store.path());
    ASSERT_TRUE(before.has_value());

    HKey key = 0;
    EXPECT_EQ(store.createKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorBadDb);
    EXPECT_EQ(key, 0U);
    for (const char* name : ValueNames) {
        WriteRegValue(store, HKeyLocalMachine, SettingsKey, name, "/e/L3"s, RegSz);
        // Reading straight after the write shows that the value was neither stored nor remembered
        // in memory.
        EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, name), RegValue{}) << name;
    }

    EXPECT_EQ(fileBytes(store.path()), before);
    EXPECT_EQ(modeOf(store.path()), 0644U);
    // No journal or other helper file may appear beside the foreign one.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"registry.sqlite3"});
}

INSTANTIATE_TEST_SUITE_P(
    Store, NotAStore,
    ::testing::Values(
        ForeignFile{"Text", [](const std::string& p) { writeBytes(p, storetest::bytesOf("L3EncPath=/e/L3\n")); }},
        ForeignFile{"FewBytes",
                    [](const std::string& p) {
                        writeBytes(p, {0x00, 0x01, 0x02});
                    }},
        ForeignFile{"DatabaseHeaderThenNoise", [](const std::string& p) { writeBytes(p, sqliteHeaderThenNoise()); }},
        ForeignFile{"OtherProgramsDatabase", otherProgramsDatabase}),
    storetest::RowName());

// Something that is not a regular file at the store's path or its journal's: SQLite would wait for ever in open() or
// read() on a FIFO nobody writes to, or delete it as a stale journal. Every operation fails at once, the store (when
// there is one) is neither read nor written, and what is there stays as it is.
struct OddFile {
    const char* name;
    bool journal; // at the journal's path, beside a store of ours; otherwise at the store's own
    bool folder;  // a folder there; otherwise a FIFO
};

// Lives in the same namespace as the row type, where GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const OddFile& row, std::ostream* out) {
    *out << row.name;
}

class NotARegularFile : public ::testing::TestWithParam<OddFile> {};

TEST_P(NotARegularFile, IsNeitherWaitedOnNorTouched) {
    const OddFile& row = GetParam();
    TempFolder folder;
    RegistryStore store(folder.storePath());
    // The journal rows need a real store first, and writing a value makes both folders and file.
    // The other rows need only the folder, since the odd file takes the store's own place.
    if (row.journal) {
        WriteRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder", "TOMPG"s, RegSz);
    } else {
        std::filesystem::create_directories(folder.path() + "/config/vantrel");
    }
    const std::string odd = store.path() + (row.journal ? "-journal" : "");
    ASSERT_EQ(row.folder ? ::mkdir(odd.c_str(), 0700) : ::mkfifo(odd.c_str(), 0600), 0);
    // Read only when a real store is there; in the other rows the path is the FIFO or folder
    // itself, and reading a FIFO without a writer would block the test.
    const auto storeBefore = row.journal ? fileBytes(store.path()) : std::nullopt;
    // A new object is used so that nothing the first one learned while writing can affect the
    // result.
    RegistryStore again(store.path());

    HKey key = 0;
    EXPECT_EQ(again.createKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorBadDb);
    EXPECT_EQ(again.openKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorBadDb);
    for (const char* name : ValueNames) {
        EXPECT_EQ(ReadRegValue(again, HKeyLocalMachine, SettingsKey, name), RegValue{}) << name;
        EXPECT_FALSE(WriteRegValue(again, HKeyLocalMachine, SettingsKey, name, "/e/L3"s, RegSz)) << name;
    }

    // The two reasons for failing are kept apart: an odd file makes the store unusable, which is
    // not the same as another process holding the lock.
    EXPECT_TRUE(again.unusable());
    EXPECT_FALSE(again.lockedOut());
    struct stat info {};
    // lstat looks at the entry itself without opening it, so a FIFO cannot block here. A journal
    // deleted as stale would make this call fail.
    ASSERT_EQ(::lstat(odd.c_str(), &info), 0);
    EXPECT_TRUE(row.folder ? S_ISDIR(info.st_mode) : S_ISFIFO(info.st_mode));
    if (row.journal) {
        EXPECT_EQ(fileBytes(store.path()), storeBefore);
    }
    const std::vector<std::string> expected =
        row.journal ? std::vector<std::string>{"registry.sqlite3", "registry.sqlite3-journal"}
                    : std::vector<std::string>{"registry.sqlite3"};
    EXPECT_EQ(folderEntries(folder.path() + "/config/vantrel"), expected);
}

// Covers both kinds of odd entry at both places, four rows in all.
INSTANTIATE_TEST_SUITE_P(Store, NotARegularFile,
                         ::testing::Values(OddFile{"FifoAsStore", false, false}, OddFile{"FolderAsStore", false, true},
                                           OddFile{"FifoAsJournal", true, false},
                                           OddFile{"FolderAsJournal", true, true}),
                         storetest::RowName());

// A symbolic link at the store's own path is never followed, for reading or for writing: it is left alone like a
// file that is not a store of ours, and so is whatever it names.
struct LinkAtStore {
    const char* name;
    // Makes what the link names, below the test's folder, and gives its path.
    std::function<std::string(const std::string& folder)> target;
};

void PrintTo(const LinkAtStore& row, std::ostream* out) {
    *out << row.name;
}

class LinkedStore : public ::testing::TestWithParam<LinkAtStore> {};

TEST_P(LinkedStore, IsNeitherReadNorWrittenNorIsItsTarget) {
    TempFolder folder;
    // The target is made first, and its bytes and mode are recorded before the link exists. For
    // the dangling link there are no bytes and the mode is 0, so creating the target would show as
    // a change.
    const std::string target = GetParam().target(folder.path());
    const auto targetBefore = fileBytes(target);
    const unsigned targetMode = modeOf(target);
    RegistryStore store(folder.storePath());
    std::filesystem::create_directories(folder.path() + "/config/vantrel");
    // Links at the file's name only; the folders above it are real.
    std::filesystem::create_symlink(target, store.path());

    HKey key = 0;
    EXPECT_EQ(store.createKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorBadDb);
    EXPECT_EQ(key, 0U);
    for (const char* name : ValueNames) {
        EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, name), RegValue{}) << name;
        WriteRegValue(store, HKeyLocalMachine, SettingsKey, name, "/e/L3"s, RegSz);
    }

    // Read once more after all the writes, since the loop reads each name before writing it.
    EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder"), RegValue{});
    // Replacing the link with a regular file would leave the target intact too, so the link itself
    // and the path it holds are checked as well.
    EXPECT_TRUE(std::filesystem::is_symlink(store.path()));
    EXPECT_EQ(std::filesystem::read_symlink(store.path()), target);
    EXPECT_EQ(fileBytes(target), targetBefore);
    EXPECT_EQ(modeOf(target), targetMode);
    EXPECT_EQ(folderEntries(folder.path() + "/config/vantrel"), std::vector<std::string>{"registry.sqlite3"});
}

// The folder exists and the file does not, so a create that followed the link would succeed and
// leave a file there.
std::string danglingTarget(const std::string& folder) {
    std::filesystem::create_directory(folder + "/elsewhere");
    return folder + "/elsewhere/registry.sqlite3";
}

// SQLite takes an empty file for a new database, so a write that followed the link would fill it.
// The mode 0644 shows whether it was tightened.
std::string emptyFileTarget(const std::string& folder) {
    const std::string path = folder + "/notes.txt";
    std::ofstream{path};
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(0644));
    return path;
}

// A valid store holding a value: if the link were followed, reading DefaultEncoder would give
// "TOMPG" instead of nothing. The local store is closed on return, before the test records the
// file's bytes.
std::string ourStoreTarget(const std::string& folder) {
    const std::string path = folder + "/other/registry.sqlite3";
    RegistryStore other(path);
    WriteRegValue(other, HKeyLocalMachine, SettingsKey, "DefaultEncoder", "TOMPG"s, RegSz);
    return path;
}

INSTANTIATE_TEST_SUITE_P(Store, LinkedStore,
                         ::testing::Values(LinkAtStore{"ToNothing", danglingTarget},
                                           LinkAtStore{"ToAnEmptyFile", emptyFileTarget},
                                           LinkAtStore{"ToAStoreOfOurs", ourStoreTarget}),
                         storetest::RowName());

// Dotfile managers make ~/.config, or the folders above it, links to folders elsewhere: only a link at the store's
// own name is refused.
TEST(Store, WorksBelowALinkedConfigFolder) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() + "/dotfiles");
    // The link takes the place of the config folder before the store is used, so the store has to
    // create its own folder below the link's target.
    std::filesystem::create_directory_symlink(folder.path() + "/dotfiles", folder.path() + "/config");
    RegistryStore store(folder.storePath());

    WriteRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder", "TOMPG"s, RegSz);

    EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder"), RegValue{"TOMPG\0"s});
    // Looks through the real folder, which proves that the file landed behind the link and did not
    // replace it.
    EXPECT_EQ(folderEntries(folder.path() + "/dotfiles/vantrel"), std::vector<std::string>{"registry.sqlite3"});
}

// A folder and a file left wider than 0700 and 0600 (by an older copy, a backup tool or a hand-made file) are
// tightened by the next write.
struct WideStore {
    const char* name;
    std::function<void(const std::string& path)> make;
};

void PrintTo(const WideStore& row, std::ostream* out) {
    *out << row.name;
}

class WideModes : public ::testing::TestWithParam<WideStore> {};

TEST_P(WideModes, AreTightenedByTheNextWrite) {
    TempFolder folder;
    const std::string storeFolder = folder.path() + "/config/vantrel";
    RegistryStore store(folder.storePath());
    // Runs before the modes are widened: the permission calls need an existing folder and file,
    // and a write made in this step would leave both private.
    GetParam().make(store.path());
    std::filesystem::permissions(storeFolder, static_cast<std::filesystem::perms>(0755));
    std::filesystem::permissions(store.path(), static_cast<std::filesystem::perms>(0644));

    WriteRegValue(store, HKeyLocalMachine, SettingsKey, "L3EncPath", "/e/L3"s, RegSz);

    // One ordinary write has to correct the folder as well as the file.
    EXPECT_EQ(modeOf(storeFolder), 0700U);
    EXPECT_EQ(modeOf(store.path()), 0600U);
    EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, "L3EncPath"), RegValue{"/e/L3\0"s});
}

// The second row also shows that an empty regular file at the store's own path is accepted and
// becomes a store, unlike one with foreign contents.
INSTANTIATE_TEST_SUITE_P(Store, WideModes,
                         ::testing::Values(WideStore{"OurStore",
                                                     [](const std::string& path) {
                                                         // Lives only inside this function, so it is closed
                                                         // before the test changes the modes and writes
                                                         // through its own store.
                                                         RegistryStore earlier(path);
                                                         WriteRegValue(earlier, HKeyLocalMachine, SettingsKey,
                                                                       "DefaultEncoder", "TOMPG"s, RegSz);
                                                     }},
                                           WideStore{"EmptyFile",
                                                     [](const std::string& path) {
                                                         // An output stream creates a file but no folders, so
                                                         // the parents have to be made first.
                                                         std::filesystem::create_directories(
                                                             std::filesystem::path(path).parent_path());
                                                         std::ofstream{path};
                                                     }}),
                         storetest::RowName());

} // namespace
} // namespace vantrel
