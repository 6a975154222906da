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

const char* const ValueNames[] = {"L3EncPath", "TOMPGPath", "DefaultEncoder"};

unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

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
    EXPECT_EQ(store.openKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorFileNotFound);

    EXPECT_EQ(folderEntries(folder.path()),
              folderExists ? std::vector<std::string>{"config"} : std::vector<std::string>{});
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
    WriteRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder", "TOMPG"s, RegSz);
    ::umask(savedMask);

    EXPECT_EQ(modeOf(folder.path() + "/config"), 0700U);
    EXPECT_EQ(modeOf(folder.path() + "/config/vantrel"), 0700U);
    EXPECT_EQ(modeOf(store.path()), 0600U);
    EXPECT_EQ(folderEntries(folder.path() + "/config/vantrel"), std::vector<std::string>{"registry.sqlite3"});
    EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder"), RegValue{"TOMPG\0"s});
}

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

Bytes sqliteHeaderThenNoise() {
    Bytes bytes = storetest::bytesOf("SQLite format 3"s + '\0');
    for (int i = 0; bytes.size() < 8192; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    return bytes;
}

void otherProgramsDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class NotAStore : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(NotAStore, ReadsGiveNothingWritesAreLostFileUntouched) {
    TempFolder folder;
    RegistryStore store(folder.path() + "/registry.sqlite3");
    GetParam().make(store.path());
    const auto before = fileBytes(store.path());
    ASSERT_TRUE(before.has_value());

    HKey key = 0;
    EXPECT_EQ(store.createKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorBadDb);
    EXPECT_EQ(key, 0U);
    for (const char* name : ValueNames) {
        WriteRegValue(store, HKeyLocalMachine, SettingsKey, name, "/e/L3"s, RegSz);
        EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, name), RegValue{}) << name;
    }

    EXPECT_EQ(fileBytes(store.path()), before);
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

} // namespace
} // namespace vantrel
