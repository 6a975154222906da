#pragma once

#include <TempDir.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vantrel::test {

// What one run of the fake encoder recorded about itself.
struct EncoderRecord {
    std::vector<std::string> argv;
    std::map<std::string, std::string> info; // pid, sid, stdin, stdout, sigblk, sigign
};

// Polls dir until it holds at least count complete records or the deadline passes; gives what it found.
std::vector<EncoderRecord> WaitForRecords(const std::string& dir, std::size_t count,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Polls until the process has ended (gone, or a zombie of whoever adopted it); false when the deadline passed first.
bool WaitUntilEnded(int pid, std::chrono::milliseconds timeout = std::chrono::seconds(20));

void WriteFile(const std::string& path, const std::string& content, unsigned mode = 0644);

} // namespace vantrel::test
