// Vantrel: with arguments, encodes the file they name with the default encoder and ends; without, opens the
// main window from the window module.

#include "Arguments.h"
#include "Display.h"
#include "GuiModule.h"
#include "ProgramFolder.h"
#include "Surroundings.h"

#include <core/PosixFileSystem.h>
#include <core/PosixProcessStarter.h>
#include <core/RegistrySettings.h>
#include <core/StderrReporter.h>
#include <core/WineFallback.h>
#include <settings/RegistryStore.h>

#include <cstdio>
#include <cstdlib>

namespace {

// On a desktop each encoder gets the console window that the main window gives it too; in a terminal or on a server
// its output goes where ours goes, as a command-line user expects.
class CommandLineStarter : public vantrel::ProcessStarter {
public:
    explicit CommandLineStarter(vantrel::Surroundings& surroundings)
        : surroundings_(surroundings) {}

    vantrel::LaunchResult start(const vantrel::Launch& launch) override {
        return (surroundings_.onDesktop() ? console_ : direct_).start(launch);
    }

private:
    vantrel::Surroundings& surroundings_;
    vantrel::PosixProcessStarter console_{vantrel::ProgramFolder() + "/vantrel-console"};
    vantrel::PosixProcessStarter direct_;
};

int RunWindow(int argc, char** argv) {
    // Asked before Qt is loaded: Qt aborts the program, with a core dump, on a display that does not answer.
    const vantrel::DisplayAnswer display = vantrel::ProbeDisplay();
    if (display.state != vantrel::DisplayAnswer::State::Reachable) {
        std::fprintf(stderr, "vantrel: cannot open the main window: %s\n", vantrel::WhyNoWindow(display).c_str());
        return 1;
    }
    vantrel::GuiModule module(argv[0]);
    using RunWindowEntry = int (*)(int, char**);
    const auto run = reinterpret_cast<RunWindowEntry>(module.symbol("vantrel_run_window"));
    if (run == nullptr) {
        std::fprintf(stderr, "vantrel: cannot open the main window: %s\n", module.error().c_str());
        return 1;
    }
    return run(argc, argv);
}

int RunCommandLine(const std::string& inputText, char* programName) {
    using namespace vantrel;
    RegistryStore store(DefaultStorePath());
    RegistrySettings settings(store);
    EncodingState state;
    LoadSettings(state, settings);
    FillTables(state);

    StderrReporter lines;
    Surroundings surroundings(lines);
    GuiModule module(programName);
    UserReporter reporter(module, surroundings, lines);
    if (const std::string unreadable = UnreadableSettings(settings); !unreadable.empty()) {
        reporter.report(unreadable);
        return SettingsLockedStatus;
    }
    PosixFileSystem files;
    ModuleFileChooser chooser(module, surroundings, reporter, BundledEncoder(state.Encoder));
    CommandLineStarter direct(surroundings);
    PosixWineTools wine;
    WineFallbackStarter processes(direct, wine);
    EncoderServices services{files, chooser, settings, processes, reporter};
    return DoCommandExec(state, inputText, services);
}

} // namespace

int main(int argc, char** argv) {
    using vantrel::Request;
    const Request request = vantrel::ReadArguments(argc, argv);
    switch (request.kind) {
    case Request::Kind::Help:
        std::fputs(vantrel::UsageText().c_str(), stdout);
        return 0;
    case Request::Kind::Version:
        std::puts("vantrel " VANTREL_VERSION);
        return 0;
    case Request::Kind::Encode: {
        const int status = RunCommandLine(request.inputText, argv[0]);
        // TerminateApp has saved the choice; the program ends at once, without tearing down a toolkit a dialog or a
        // message box loaded.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    case Request::Kind::Window:
        break;
    }
    return RunWindow(argc, argv);
}
