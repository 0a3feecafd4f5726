// What every test program shares: a private temporary folder per test process, an
// installation of its own for every test (the registry, configuration, data and runtime
// folders point into a fresh folder set before each test starts), fresh work folders per
// test, and small helpers for files.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace korvo::test
{
// The process's own temporary folder (host form, no trailing slash).
const std::string& ProcessFolder();
// A new, empty folder below the process folder, named after the running test.
std::string NewTestFolder();
// Host-form file helpers.
std::vector<unsigned char> ReadBytes(const std::string& hostPath);
void WriteBytes(const std::string& hostPath, const std::vector<unsigned char>& bytes);
std::string ReadText(const std::string& hostPath);
void WriteText(const std::string& hostPath, const std::string& text);

// Test programs that need more set-up before the tests (the user-interface layer creates
// its application object) register it here from a static initialiser.
void AddBeforeTests(std::function<void(int& argc, char** argv)> setup);
void AddAfterTests(std::function<void()> teardown);
// Runs after every test, once its fixture is gone (the program's state reset registers here).
void AddAfterEachTest(std::function<void()> step);
} // namespace korvo::test
