// Vantrel: with arguments, encodes the file they name with the default encoder and ends; without, opens the
// main window from the window module.

#include "GuiModule.h"

#include <core/PosixFileSystem.h>
#include <core/PosixProcessStarter.h>
#include <core/RegistrySettings.h>
#include <core/StderrReporter.h>
#include <core/WineFallback.h>
#include <settings/RegistryStore.h>

#include <cstdio>
#include <cstdlib>

namespace {

int RunWindow(vantrel::GuiModule& module, int argc, char** argv) {
    using RunWindowEntry = int (*)(int, char**);
    const auto run = reinterpret_cast<RunWindowEntry>(module.symbol("vantrel_run_window"));
    if (run == nullptr) {
        std::fprintf(stderr, "vantrel: cannot open the main window: %s\n", module.error().c_str());
        return 1;
    }
    if (!vantrel::HasDisplay()) {
        std::fprintf(stderr, "vantrel: cannot open the main window: there is no display (DISPLAY is not set)\n");
        return 1;
    }
    return run(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    using namespace vantrel;
    GuiModule module;
    const std::string argumentText = ArgumentText(argc, argv);
    if (argumentText.empty()) {
        return RunWindow(module, argc, argv);
    }

    RegistryStore store(DefaultStorePath());
    RegistrySettings settings(store);
    EncodingState state;
    LoadSettings(state, settings);
    StderrReporter reporter;
    if (const std::string unreadable = UnreadableSettings(settings); !unreadable.empty()) {
        reporter.report(unreadable);
        return SettingsLockedStatus;
    }
    FillTables(state);

    PosixFileSystem files;
    ModuleFileChooser chooser(module, argv[0], reporter);
    PosixProcessStarter direct;
    PosixWineTools wine;
    WineFallbackStarter processes(direct, wine);
    EncoderServices services{files, chooser, settings, processes, reporter};
    const int status = DoCommandExec(state, argumentText, services);
    // TerminateApp has saved the choice; the program ends at once, without tearing down a toolkit the dialog loaded.
    std::fflush(nullptr);
    std::_Exit(status);
}
