/*
 * Collects what runs of the fake encoder left in a folder, and watches for processes to end, both
 * by polling every 10 ms. WaitForRecords looks for .info files and ReadRecord joins each with the
 * .argv beside it. The encoder renames .argv into place before .info, so a visible .info has its
 * arguments ready.
 */
#include "EncoderRecords.h"

#include "Processes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace vantrel::test {

namespace fs = std::filesystem;

namespace {

EncoderRecord ReadRecord(const fs::path& info) {
    EncoderRecord record;
    std::istringstream lines(ReadAll(info));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        record.info[line.substr(0, equals)] = line.substr(equals + 1);
    }
    fs::path argvFile = info;
    argvFile.replace_extension(".argv");
    const std::string arguments = ReadAll(argvFile);
    for (std::size_t start = 0; start < arguments.size();) {
        // Splits on the NUL that ends each argument, so "a\0\0b\0" gives "a", "" and "b".
        const std::size_t end = arguments.find('\0', start);
        record.argv.push_back(arguments.substr(start, end - start));
        start = end + 1;
    }
    return record;
}

} // namespace

std::vector<EncoderRecord> WaitForRecords(const std::string& dir, std::size_t count,
                                          std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::vector<EncoderRecord> records;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".info") {
                records.push_back(ReadRecord(entry.path()));
            }
        }
        // Checked after the scan, so even a zero timeout looks once.
        if (records.size() >= count || std::chrono::steady_clock::now() >= deadline) {
            return records;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool WaitUntilEnded(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // The state is the letter after the parenthesised command name.
        const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
        // The last parenthesis counts, as the name may hold others: "7 (a) b) Z 1" gives Z. A
        // vanished process reads as empty text.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.substr(close + 2, 1) == "Z") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void WriteFile(const std::string& path, const std::string& content, unsigned mode) {
    // The temporary stream closes with this statement, before the mode changes.
    std::ofstream(path, std::ios::binary) << content;
    ::chmod(path.c_str(), mode);
}

} // namespace vantrel::test
