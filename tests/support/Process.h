#pragma once
// Runs a program (no shell) and captures what it printed; for whole-application tests.

#include <string>
#include <vector>

namespace BillowTest {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args,
                         int timeoutSeconds = 120);

// Reads a JSON-lines file into one string per line.
std::vector<std::string> ReadLines(const std::string& path);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir(const std::string& prefix);

}  // namespace BillowTest
