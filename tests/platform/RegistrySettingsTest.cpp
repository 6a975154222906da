/*
 * Follows stored text through the registry store, from the raw value to what a new start reads. A
 * table first checks StoredText alone, which cuts the last character whatever it is. The other
 * tests then put RegistrySettings over a RegistryStore on a file in a temporary folder: one
 * writes, closes the store and loads again, the other starts on a file that is no database.
 */
#include <EncoderRecords.h>

#include <core/Startup.h>
#include <platform/RegistrySettings.h>
#include <settings/RegistryStore.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel {
namespace {

using namespace std::string_literals;

struct StoredTextCase {
    const char* name;
    RegValue value;
    // Nothing stored gives nullopt, which differs from the empty text that a lone NUL gives.
    std::optional<std::string> text;
};

class StoredTextOf : public testing::TestWithParam<StoredTextCase> {};

TEST_P(StoredTextOf, DropsTheLastCharacter) {
    EXPECT_EQ(StoredText(GetParam().value), GetParam().text);
}

// The s suffix keeps the NUL in the literal, so "L3ENC\0"s holds six characters and loses only the
// NUL. Without one a letter goes, TOMPG to TOMP, and an integer is cut as decimal text, 1234 to
// 123.
INSTANTIATE_TEST_SUITE_P(Values, StoredTextOf,
                         testing::Values(StoredTextCase{"Nothing", RegValue{}, std::nullopt},
                                         StoredTextCase{"TextWithItsNul", RegValue{"L3ENC\0"s}, "L3ENC"},
                                         StoredTextCase{"NulAlone", RegValue{"\0"s}, ""},
                                         StoredTextCase{"TextWithoutNulLosesALetter", RegValue{"TOMPG"s}, "TOMP"},
                                         StoredTextCase{"EmptyText", RegValue{""s}, ""},
                                         StoredTextCase{"IntegerLosesItsLastDigit", RegValue{std::int32_t{1234}},
                                                        "123"},
                                         StoredTextCase{"NegativeInteger", RegValue{std::int32_t{-5}}, "-"},
                                         StoredTextCase{"OneDigitInteger", RegValue{std::int32_t{7}}, ""}),
                         test::RowName{});

// What the runners and TerminateApp write, start-up of the next run reads back exactly.
TEST(RegistrySettings, WrittenValuesComeBackAtTheNextStart) {
    test::TempDir dir;
    const std::string database = dir.path() + "/vantrel/registry.sqlite3";
    {
        // The inner scope ends this store before a second one opens the same file, so the values
        // checked last come from the file.
        RegistryStore store(database);
        RegistrySettings settings(store);
        EXPECT_EQ(settings.read("L3EncPath"), std::nullopt) << "nothing stored yet";
        EXPECT_TRUE(settings.writeText("L3EncPath", "/opt/my enc/l3enc"));
        EncodingState state;
        state.Encoder = EncoderKind::TOMPG;
        TerminateApp(state, settings);
        // The raw value still carries its NUL; the read through settings below returns it without.
        EXPECT_EQ(ReadRegValue(store, HKeyLocalMachine, SettingsKey, "DefaultEncoder"), RegValue{"TOMPG\0"s});
        EXPECT_EQ(settings.read("DefaultEncoder"), "TOMPG");
    }
    RegistryStore store(database);
    RegistrySettings settings(store);
    EncodingState state;
    LoadSettings(state, settings);

    EXPECT_EQ(state.L3EncPath, "/opt/my enc/l3enc");
    EXPECT_EQ(state.TOMPGPath, "");
    EXPECT_EQ(state.Encoder, EncoderKind::TOMPG);
}

// A store that cannot be used is told apart from a lock, and no write to it claims to have stored anything.
TEST(RegistrySettings, UnusableStoreIsToldAndNothingClaimsToBeStored) {
    test::TempDir dir;
    const std::string database = dir.path() + "/vantrel/registry.sqlite3";
    std::filesystem::create_directories(dir.path() + "/vantrel");
    // Plain text stands where the SQLite database should be.
    test::WriteFile(database, "L3EncPath=/e/L3\n");
    RegistryStore store(database);
    RegistrySettings settings(store);
    EncodingState state;

    LoadSettings(state, settings);

    EXPECT_EQ(settings.unusableStore(), database);
    EXPECT_EQ(settings.lockedStore(), "");
    EXPECT_FALSE(settings.writeText("L3EncPath", "/opt/my enc/l3enc"));
}

} // namespace
} // namespace vantrel
