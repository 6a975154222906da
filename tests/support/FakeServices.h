#pragma once

#include <core/Runner.h>
#include <core/SoundService.h>
#include <core/Startup.h>

#include <deque>
#include <map>
#include <set>
#include <utility>

namespace vantrel::test {

struct FakeFileSystem : FileSystem {
    std::set<std::string> files;
    std::set<std::pair<std::string, std::string>> links; // two names of one file
    std::map<std::string, ProgramFile> programs;         // any other path is a runnable program
    bool exists(const std::string& path) const override { return files.count(path) != 0; }
    bool isReadableFile(const std::string& path) const override { return files.count(path) != 0; }
    bool sameFile(const std::string& a, const std::string& b) const override {
        return a == b || links.count({a, b}) != 0 || links.count({b, a}) != 0;
    }
    ProgramFile programFile(const std::string& path) const override {
        const auto found = programs.find(path);
        return found == programs.end() ? ProgramFile::Runnable : found->second;
    }
};

struct ChooserCall {
    std::string title;
    std::vector<FileFilter> filters;
    std::string fileName;
};

struct FakeChooser : FileChooser {
    std::deque<std::string> answers; // an empty answer, or none left, is a cancel
    std::vector<ChooserCall> calls;
    std::string chooseFile(const std::string& title, const std::vector<FileFilter>& filters,
                           const std::string& fileName) override {
        calls.push_back({title, filters, fileName});
        if (answers.empty()) {
            return {};
        }
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

struct FakeSettings : SettingsWriter, SettingsReader {
    std::map<std::string, std::string> stored; // texts as the reader gives them back, without their NUL
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<std::string> reads;
    std::string locked;   // the store's path, when another copy holds it locked
    std::string unusable; // the store's path, when what is there is not a store of ours
    std::string lockedStore() const override { return locked; }
    std::string unusableStore() const override { return unusable; }
    bool writable = true; // false: every write fails, as on a store that is not ours
    bool writeText(const std::string& name, const std::string& text) override {
        writes.emplace_back(name, text);
        if (writable) {
            stored[name] = text;
        }
        return writable;
    }
    std::optional<std::string> read(const std::string& name) override {
        reads.push_back(name);
        const auto found = stored.find(name);
        return found == stored.end() ? std::nullopt : std::optional(found->second);
    }
};

struct FakeStarter : ProcessStarter {
    LaunchResult result{true, {}};
    std::vector<std::vector<std::string>> started; // each launch's argv
    std::vector<Launch> launches;
    LaunchResult start(const Launch& launch) override {
        started.push_back(launch.argv);
        launches.push_back(launch);
        return result;
    }
};

struct FakeReporter : Reporter {
    std::vector<std::string> lines;
    void report(const std::string& message) override { lines.push_back(message); }
};

struct FakeSound : SoundService {
    std::vector<std::pair<std::string, bool>> played; // path, wait
    void playFile(const std::string& path, bool wait) override { played.emplace_back(path, wait); }
};

struct FakeProgramEnd : ProgramEnd {
    int ends = 0;
    void end() override { ++ends; }
};

struct FakeServices {
    FakeFileSystem files;
    FakeChooser chooser;
    FakeSettings settings;
    FakeStarter processes;
    FakeReporter reporter;
    EncoderServices services{files, chooser, settings, processes, reporter};
};

// Start-up as the program runs it, over the fakes' settings.
inline EncodingState StartedState(FakeSettings& settings) {
    EncodingState state;
    LoadSettings(state, settings);
    FillTables(state);
    return state;
}

} // namespace vantrel::test
