/*
 * Checks how settings are converted on their way into the store and back, and where the default
 * store file lies. Table rows write one value, then compare the type and bytes held by the store
 * with what ReadRegValue returns, so an error on one side cannot be hidden by a matching error on
 * the other. A second table sets environment variables and compares the resulting path; its
 * fixture puts the variables back afterwards.
 */
#include "StoreTesting.h"

#include <settings/Registry.h>
#include <settings/RegistryStore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace vantrel {
namespace {

using namespace std::string_literals;
using storetest::Bytes;
using storetest::bytesOf;
using storetest::setRaw;
using storetest::Stored;
using storetest::storedValue;
using storetest::TempFolder;

// Fixes the root and key, so a table row gives only name, value and type. The value's own kind and
// the requested type may differ, and the conversion between them is part of what the rows test.
void writeSetting(RegistryStore& store, const std::string& name, const RegData& value, std::uint32_t type) {
    WriteRegValue(store, HKeyLocalMachine, SettingsKey, name, value, type);
}

// One row: an action on an empty store, then the expected state seen from two levels. The name
// written and readName may differ, as in the rows for letter case and for a missing value.
struct EdgeCase {
    const char* name;
    std::function<void(RegistryStore&)> write;
    const char* readName;
    std::optional<Stored> stored; // what the registry operations see under readName afterwards
    RegValue read;                // what ReadRegValue gives for readName
};

// Keeps the row names, not raw bytes, in test listings.
void PrintTo(const EdgeCase& row, std::ostream* out) {
    *out << row.name;
}

class StoredForms : public ::testing::TestWithParam<EdgeCase> {
protected:
    TempFolder folder_;
    RegistryStore store_{folder_.storePath()};
};

// The stored form is checked apart from the read result because the two can disagree: a value of
// type 3 is present in the store, yet ReadRegValue gives nothing for it.
TEST_P(StoredForms, WriteStoresTheseBytesAndReadGivesThisResult) {
    const EdgeCase& edge = GetParam();
    edge.write(store_);

    HKey key = 0;
    // The key must exist in every row, even where the value was refused: a failed conversion or an
    // unsupported type still creates the key.
    EXPECT_EQ(store_.openKey(HKeyLocalMachine, SettingsKey, KeyAccess, key), ErrorSuccess) << "the key exists";
    store_.closeKey(key);
    EXPECT_EQ(storedValue(store_, edge.readName), edge.stored);
    EXPECT_EQ(ReadRegValue(store_, HKeyLocalMachine, SettingsKey, edge.readName), edge.read);
}

// Has letters outside ASCII and a space, to show that a path is neither re-encoded nor cut. It
// must stay above the table, which uses it while this file's globals are being initialised.
const std::string UnicodePath = "/home/jürgen/Encoder Ä/L3ENC.EXE";

// Integers are stored as four bytes, lowest first: -2 becomes FE FF FF FF, and the text "-7"
// written as RegDword becomes F9 FF FF FF. The other way round, 128 written as RegSz becomes the
// text "128" and a NUL. The s suffix on the literals matters, since without it a string would end
// at its first NUL. Rows using setRaw store forms that WriteRegValue does not produce, such as
// text without a NUL or an integer of eight bytes.
INSTANTIATE_TEST_SUITE_P(
    Registry, StoredForms,
    ::testing::Values(
        EdgeCase{"TokenWithItsNul", [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", "L3ENC"s, RegSz); },
                 "DefaultEncoder", Stored{RegSz, {0x4C, 0x33, 0x45, 0x4E, 0x43, 0x00}}, "L3ENC\0"s},
        EdgeCase{"EmptyTextIsOneNul", [](RegistryStore& s) { writeSetting(s, "L3EncPath", ""s, RegSz); }, "L3EncPath",
                 Stored{RegSz, {0x00}}, "\0"s},
        EdgeCase{"PathBytesKeptExactly", [](RegistryStore& s) { writeSetting(s, "TOMPGPath", UnicodePath, RegSz); },
                 "TOMPGPath", Stored{RegSz, bytesOf(UnicodePath + "\0"s)}, UnicodePath + "\0"s},
        EdgeCase{"RewriteReplacesWholeValue",
                 [](RegistryStore& s) {
                     // The longer text goes first, so that any bytes left over from it would show
                     // behind the shorter one.
                     writeSetting(s, "L3EncPath", "/opt/encoders/long/L3ENC.EXE"s, RegSz);
                     writeSetting(s, "L3EncPath", "/e/L3"s, RegSz);
                 },
                 "L3EncPath", Stored{RegSz, bytesOf("/e/L3\0"s)}, "/e/L3\0"s},
        EdgeCase{"IntegerLittleEndian",
                 [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", std::int32_t{0x01020304}, RegDword); },
                 "DefaultEncoder", Stored{RegDword, {0x04, 0x03, 0x02, 0x01}}, std::int32_t{0x01020304}},
        EdgeCase{"NegativeInteger",
                 [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", std::int32_t{-2}, RegDword); },
                 "DefaultEncoder", Stored{RegDword, {0xFE, 0xFF, 0xFF, 0xFF}}, std::int32_t{-2}},
        EdgeCase{"IntegerTakenAsText",
                 [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", std::int32_t{128}, RegSz); },
                 "DefaultEncoder", Stored{RegSz, bytesOf("128\0"s)}, "128\0"s},
        EdgeCase{"TextTakenAsInteger", [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", "-7"s, RegDword); },
                 "DefaultEncoder", Stored{RegDword, {0xF9, 0xFF, 0xFF, 0xFF}}, std::int32_t{-7}},
        EdgeCase{"TextThatIsNoIntegerWritesNothing",
                 [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", "TOMPG"s, RegDword); }, "DefaultEncoder",
                 std::nullopt, std::monostate{}},
        EdgeCase{"OtherTypeCreatesKeyOnly",
                 [](RegistryStore& s) { writeSetting(s, "DefaultEncoder", "TOMPG"s, 3); }, "DefaultEncoder",
                 std::nullopt, std::monostate{}},
        EdgeCase{"BinaryValueReadsNothing",
                 [](RegistryStore& s) { setRaw(s, SettingsKey, "L3EncPath", 3, {0x43, 0x3A, 0x00}); }, "L3EncPath",
                 Stored{3, {0x43, 0x3A, 0x00}}, std::monostate{}},
        EdgeCase{"TextWithoutNulComesBackAsStored",
                 [](RegistryStore& s) { setRaw(s, SettingsKey, "DefaultEncoder", RegSz, bytesOf("TOMPG")); },
                 "DefaultEncoder", Stored{RegSz, bytesOf("TOMPG")}, "TOMPG"s},
        EdgeCase{"TextOfNoBytesIsEmptyText",
                 [](RegistryStore& s) { setRaw(s, SettingsKey, "DefaultEncoder", RegSz, {}); }, "DefaultEncoder",
                 Stored{RegSz, {}}, ""s},
        EdgeCase{"IntegerOfEightBytesReadsNothing",
                 [](RegistryStore& s) { setRaw(s, SettingsKey, "DefaultEncoder", RegDword, Bytes(8, 0x01)); },
                 "DefaultEncoder", Stored{RegDword, Bytes(8, 0x01)}, std::monostate{}},
        EdgeCase{"NamesIgnoreCase",
                 [](RegistryStore& s) {
                     // Key path and value name are both written in another case than the one used
                     // for reading. This path ends in a backslash; the next row leaves it out.
                     WriteRegValue(s, HKeyLocalMachine, "SOFTWARE\\orlund\\VANTREL\\", "l3encpath", "/e/L3"s, RegSz);
                 },
                 "L3EncPath", Stored{RegSz, bytesOf("/e/L3\0"s)}, "/e/L3\0"s},
        EdgeCase{"KeyPathWithoutTrailingBackslash",
                 [](RegistryStore& s) {
                     WriteRegValue(s, HKeyLocalMachine, "Software\\Orlund\\Vantrel", "TOMPGPath", "/e/T"s, RegSz);
                 },
                 "TOMPGPath", Stored{RegSz, bytesOf("/e/T\0"s)}, "/e/T\0"s},
        EdgeCase{"OtherValueMissing", [](RegistryStore& s) { writeSetting(s, "TOMPGPath", "/e/T"s, RegSz); },
                 "L3EncPath", std::nullopt, std::monostate{}}),
    storetest::RowName());

// One environment and the path it must lead to. Only configHome may be null; home is passed to
// setenv as it is.
struct PathCase {
    const char* name;
    const char* configHome; // null: unset
    const char* home;
    std::string expected;
};

// Keeps the row names, not raw bytes, in test listings.
void PrintTo(const PathCase& row, std::ostream* out) {
    *out << row.name;
}

// The variables belong to the whole process, so the fixture saves them before each row and
// restores them after it, even when a check has failed.
class DefaultPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        save("XDG_CONFIG_HOME", savedConfig_);
        save("HOME", savedHome_);
    }
    void TearDown() override {
        restore("XDG_CONFIG_HOME", savedConfig_);
        restore("HOME", savedHome_);
    }

private:
    static void save(const char* variable, std::optional<std::string>& saved) {
        // The text is copied because the pointer from getenv may become invalid once the variable
        // is changed. A variable that was not set leaves the optional empty.
        if (const char* value = std::getenv(variable)) {
            saved = value;
        }
    }
    static void restore(const char* variable, const std::optional<std::string>& saved) {
        if (saved) {
            setenv(variable, saved->c_str(), 1);
        } else {
            // A variable that was unset must be unset again; an empty value would be a different
            // state.
            unsetenv(variable);
        }
    }

    std::optional<std::string> savedConfig_;
    std::optional<std::string> savedHome_;
};

TEST_P(DefaultPath, FollowsTheConfigFolder) {
    const PathCase& row = GetParam();
    if (row.configHome != nullptr) {
        setenv("XDG_CONFIG_HOME", row.configHome, 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    setenv("HOME", row.home, 1);
    EXPECT_EQ(DefaultStorePath(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, DefaultPath,
    ::testing::Values(PathCase{"ConfigHomeSet", "/x/conf", "/home/u", "/x/conf/vantrel/registry.sqlite3"},
                      PathCase{"ConfigHomeEmpty", "", "/home/u", "/home/u/.config/vantrel/registry.sqlite3"},
                      PathCase{"ConfigHomeUnset", nullptr, "/home/u", "/home/u/.config/vantrel/registry.sqlite3"},
                      PathCase{"ConfigHomeRelative", "conf", "/home/u", "/home/u/.config/vantrel/registry.sqlite3"}),
    storetest::RowName());

} // namespace
} // namespace vantrel
