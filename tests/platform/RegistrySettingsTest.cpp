#include <EncoderRecords.h>

#include <platform/RegistrySettings.h>
#include <settings/RegistryStore.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace std::string_literals;

// What the runners and TerminateApp write, start-up of the next run reads back exactly.
TEST(RegistrySettings, WrittenValuesComeBackAtTheNextStart) {
    test::TempDir dir;
    const std::string database = dir.path() + "/vantrel/registry.sqlite3";
    {
        RegistryStore store(database);
        RegistrySettings settings(store);
        EXPECT_EQ(settings.read("L3EncPath"), RegValue{}) << "nothing stored yet";
        settings.writeText("L3EncPath", "/opt/my enc/l3enc");
        EncodingState state;
        state.Encoder = EncoderKind::TOMPG;
        TerminateApp(state, settings);
        EXPECT_EQ(settings.read("DefaultEncoder"), RegValue{"TOMPG\0"s});
    }
    RegistryStore store(database);
    RegistrySettings settings(store);
    EncodingState state;
    LoadSettings(state, settings);

    EXPECT_EQ(state.L3EncPath, "/opt/my enc/l3enc");
    EXPECT_EQ(state.TOMPGPath, "");
    EXPECT_EQ(state.Encoder, EncoderKind::TOMPG);
}

} // namespace
} // namespace vantrel
