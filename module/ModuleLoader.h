#pragma once

#include "Modules.h"

#include <string>

namespace vantrel {

// The loader of one of the programs' modules (see module/Modules.h). Looked for beside the program first (the build
// folder), then in the folder it is installed to; a module of another interface version is refused.
// A module it has accepted stays loaded for the life of the process, after the loader too: Qt and the sound's
// libraries cannot be unloaded safely, and the atexit handlers that module code registers must stay valid until the
// process ends. Only a module refused for its version entry is closed again, before any other entry of it is called.
class ModuleLoader {
public:
    ModuleLoader(char* programName, module::File file);

    // The named entry point, of the type module/Modules.h gives it, the module loaded on first use; null, with
    // error() saying why, when it cannot be had.
    template <typename Entry> Entry entry(const char* name) { return reinterpret_cast<Entry>(symbol(name)); }
    const std::string& error() const { return error_; }

    // The arguments command-line mode gives Qt. Only the program name reaches it: the argument text is an input
    // path, not options for the toolkit. Qt keeps references to both for the life of its application object.
    int* qtArgc() { return &argc_; }
    char** qtArgv() { return argv_; }

private:
    void* symbol(const char* name);
    bool load();
    bool loadFrom(const std::string& path);
    std::string kind() const;

    const module::File file_;
    void* handle_ = nullptr;
    std::string error_;
    int argc_ = 1;
    char* argv_[2];
};

} // namespace vantrel
