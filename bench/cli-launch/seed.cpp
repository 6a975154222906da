// Stores one settings value as the program's locate step would: seed NAME TEXT
#include <settings/Registry.h>
#include <settings/RegistryStore.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    vantrel::RegistryStore store(vantrel::DefaultStorePath());
    vantrel::WriteRegValue(store, vantrel::HKeyLocalMachine, vantrel::SettingsKey, argv[1], std::string(argv[2]),
                           vantrel::RegSz);
    return 0;
}
