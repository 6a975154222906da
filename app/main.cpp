// Vantrel: with arguments, encodes the file they name with the default encoder and ends; without, opens the
// main window from the window module.

#include "Arguments.h"
#include "CommandLinePolicies.h"
#include "Surroundings.h"

#include <core/ExitStatus.h>
#include <core/Startup.h>
#include <platform/Bootstrap.h>
#include <platform/Display.h>
#include <platform/OneLine.h>
#include <platform/PlatformServices.h>
#include <platform/ProgramFolder.h>
#include <platform/SessionBus.h>

#include <cstdio>
#include <cstdlib>

namespace {

// On a desktop each encoder gets the console window that the main window gives it too; in a terminal or on a server
// its output goes where ours goes, as a command-line user expects.
class CommandLineStarter : public vantrel::ProcessStarter {
public:
    CommandLineStarter(vantrel::Surroundings& surroundings, vantrel::PlatformServices& platform)
        : surroundings_(surroundings)
        , platform_(platform) {}

    vantrel::LaunchResult start(const vantrel::Launch& launch) override {
        return (surroundings_.onDesktop() ? platform_.withConsole : platform_.direct).start(launch);
    }

private:
    vantrel::Surroundings& surroundings_;
    vantrel::PlatformServices& platform_;
};

int RunWindow(int argc, char** argv) {
    // The display is asked before Qt starts: Qt aborts the program, with a core dump, on a display that does not
    // answer. The window module loads while it is asked.
    vantrel::ModuleLoader module(argv[0], vantrel::module::Window);
    VantrelRunWindow run = nullptr;
    const vantrel::DisplayAnswer display =
        vantrel::ProbeDisplay([&] { run = module.entry<VantrelRunWindow>(vantrel::module::RunWindowEntry); });
    if (display.state != vantrel::DisplayAnswer::State::Reachable) {
        std::fprintf(stderr, "vantrel: cannot open the main window: %s\n",
                     vantrel::OneLine(vantrel::WhyNoWindow(display)).c_str());
        return vantrel::Code(vantrel::ExitStatus::NoWindow);
    }
    if (run == nullptr) {
        std::fprintf(stderr, "vantrel: cannot open the main window: %s\n", vantrel::OneLine(module.error()).c_str());
        return vantrel::Code(vantrel::ExitStatus::NoWindow);
    }
    if (const std::string buses = vantrel::KeepOffSilentBuses(display.accessibilityBus); !buses.empty()) {
        std::fprintf(stderr, "vantrel: %s\n", buses.c_str());
    }
    return run(argc, argv);
}

vantrel::ExitStatus RunCommandLine(const std::string& inputText, char* programName) {
    using namespace vantrel;
    PlatformServices platform(ChildOptions::Parent::Ours);
    EncodingState state;
    LoadSettings(state, platform.settings);
    FillTables(state);

    Surroundings surroundings(platform.lines);
    ModuleLoader module(programName, module::Window);
    UserReporter reporter(module, surroundings, platform.lines);
    if (const std::string unreadable = UnreadableSettings(platform.settings); !unreadable.empty()) {
        reporter.report(unreadable);
        if (!platform.settings.lockedStore().empty()) {
            return ExitStatus::SettingsLocked;
        }
    }
    ModuleFileChooser chooser(module, surroundings, reporter, platform.settings, BundledEncoder(state.Encoder));
    CommandLineStarter starter(surroundings, platform);
    WineFallbackStarter processes = platform.encoderStarter(starter);
    EncoderServices services{platform.files, chooser, chooser, processes, reporter};
    return DoCommandExec(state, inputText, services);
}

} // namespace

int main(int argc, char** argv) {
    using vantrel::Request;
    if (!vantrel::bootstrap::Settle(vantrel::bootstrap::Program::Vantrel)) {
        return vantrel::Code(vantrel::ExitStatus::LaunchRefused);
    }
    const Request request = vantrel::ReadArguments(argc, argv);
    switch (request.kind) {
    case Request::Kind::Help:
        std::fputs(vantrel::UsageText().c_str(), stdout);
        return vantrel::Code(vantrel::ExitStatus::Started);
    case Request::Kind::Version:
        std::puts("vantrel " VANTREL_VERSION);
        return vantrel::Code(vantrel::ExitStatus::Started);
    case Request::Kind::Encode: {
        const int status = vantrel::Code(RunCommandLine(request.inputText, argv[0]));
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
