/*
 * Exercises the store's key and value operations directly, checking status codes, handles and
 * output arguments. Each test gets an empty temporary folder and a store whose file does not exist
 * yet. A test creates or opens a key, uses the handle for values and closes it; the rights given
 * at opening decide what the handle may do.
 */
#include "StoreTesting.h"

#include <settings/Registry.h>
#include <settings/RegistryStore.h>

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

using storetest::Bytes;
using storetest::fileBytes;
using storetest::TempFolder;

// The folder is declared before the store because the store's path comes from it; destruction runs
// the other way, so the store goes before its folder.
class Operations : public ::testing::Test {
protected:
    // Opens or creates a key and closes it again, giving only the status.
    RegStatus probe(bool create, const std::string& subkey, std::uint32_t root = HKeyLocalMachine) {
        // Starts at a value other than zero, so a failing call must clear the handle itself to
        // pass the check below.
        HKey key = 99;
        const RegStatus status =
            create ? store_.createKey(root, subkey, KeyAccess, key) : store_.openKey(root, subkey, KeyAccess, key);
        EXPECT_EQ(key == 0, status != ErrorSuccess) << "a handle exactly when the call succeeds";
        store_.closeKey(key);
        return status;
    }

    TempFolder folder_;
    RegistryStore store_{folder_.storePath()};
};

TEST_F(Operations, CreateMakesEveryLevelAndOpenFindsOnlyExistingKeys) {
    EXPECT_EQ(probe(false, SettingsKey), ErrorFileNotFound);
    EXPECT_EQ(probe(true, SettingsKey), ErrorSuccess);

    EXPECT_EQ(probe(false, "Software"), ErrorSuccess);
    // Key names ignore case, and one trailing backslash is accepted.
    EXPECT_EQ(probe(false, "software\\ORLUND\\"), ErrorSuccess);
    EXPECT_EQ(probe(false, "Software\\Orlund\\Vantrel"), ErrorSuccess);
    EXPECT_EQ(probe(false, "Software\\Orlund\\Vantrel\\Deeper"), ErrorFileNotFound);
    EXPECT_EQ(probe(false, "Software\\Other"), ErrorFileNotFound);
    EXPECT_EQ(probe(true, SettingsKey), ErrorSuccess) << "creating an existing key opens it";
}

TEST_F(Operations, RefusesMalformedPathsAndForeignRootsWithoutCreatingTheFile) {
    // In order: empty, a lone backslash, a leading one, a doubled one inside and a doubled one at
    // the end.
    for (const char* subkey : {"", "\\", "\\Software", "Software\\\\Orlund", "Software\\Orlund\\\\"}) {
        EXPECT_EQ(probe(true, subkey), ErrorBadPathname) << subkey;
        EXPECT_EQ(probe(false, subkey), ErrorBadPathname) << subkey;
    }
    EXPECT_EQ(probe(true, SettingsKey, 0x80000001), ErrorInvalidHandle);
    // No value here means no file: even the refused create calls must not leave one behind.
    EXPECT_EQ(fileBytes(store_.path()), std::nullopt);
}

TEST_F(Operations, QueryReportsSizeCopiesOrAsksForMore) {
    HKey key = 0;
    ASSERT_EQ(store_.createKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorSuccess);
    const Bytes data{'a', 'b', 'c', 0};
    // The type number is stored as given, and 7 must come back unchanged from the query.
    ASSERT_EQ(store_.setValue(key, "V", 7, data.data(), 4), ErrorSuccess);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // A null buffer asks for type and size only, so the size passed in may be 0.
    EXPECT_EQ(store_.queryValue(key, "V", type, nullptr, size), ErrorSuccess);
    EXPECT_EQ(type, 7U);
    EXPECT_EQ(size, 4U);

    // The filler 0xEE does not occur in the data, so any byte the store touches shows.
    Bytes small(3, 0xEE);
    size = 3;
    EXPECT_EQ(store_.queryValue(key, "V", type, small.data(), size), ErrorMoreData);
    EXPECT_EQ(size, 4U) << "the size needed";
    EXPECT_EQ(small, Bytes(3, 0xEE)) << "nothing copied into a buffer that is too small";

    Bytes large(6, 0xEE);
    size = 6;
    EXPECT_EQ(store_.queryValue(key, "V", type, large.data(), size), ErrorSuccess);
    EXPECT_EQ(size, 4U) << "the bytes copied";
    // The 4 stored bytes are copied and the last 2 bytes of the buffer keep their filler.
    EXPECT_EQ(large, (Bytes{'a', 'b', 'c', 0, 0xEE, 0xEE}));

    EXPECT_EQ(store_.queryValue(key, "Missing", type, nullptr, size), ErrorFileNotFound);
    EXPECT_EQ(store_.closeKey(key), ErrorSuccess);
    EXPECT_EQ(store_.queryValue(key, "V", type, nullptr, size), ErrorInvalidHandle) << "a closed handle";
    EXPECT_EQ(store_.queryValue(0, "V", type, nullptr, size), ErrorInvalidHandle) << "the null handle";
}

TEST_F(Operations, HandleAllowsOnlyTheRightsItWasOpenedWith) {
    HKey key = 0;
    ASSERT_EQ(store_.createKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorSuccess);
    const Bytes data{1};
    ASSERT_EQ(store_.setValue(key, "V", 3, data.data(), 1), ErrorSuccess);
    store_.closeKey(key);

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // Opened for reading only: the write is refused while the query still works.
    ASSERT_EQ(store_.openKey(HKeyLocalMachine, SettingsKey, KeyQueryValue, key), ErrorSuccess);
    EXPECT_EQ(store_.setValue(key, "V", 3, data.data(), 1), ErrorAccessDenied);
    EXPECT_EQ(store_.queryValue(key, "V", type, nullptr, size), ErrorSuccess);
    store_.closeKey(key);

    // The reverse case: the right to write does not bring the right to read.
    ASSERT_EQ(store_.openKey(HKeyLocalMachine, SettingsKey, KeySetValue, key), ErrorSuccess);
    EXPECT_EQ(store_.queryValue(key, "V", type, nullptr, size), ErrorAccessDenied);
    EXPECT_EQ(store_.setValue(key, "V", 3, data.data(), 1), ErrorSuccess);
    store_.closeKey(key);
}

} // namespace
} // namespace vantrel
