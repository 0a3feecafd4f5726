// The two roots behind the places a test program reads (KORVO_SOURCE_DIR, KORVO_BIN_DIR and
// the others of the header the build writes for each test program): the source tree and the
// build folder. Only the test main is compiled with them, so that no other test file carries
// a path of its checkout.
#pragma once

namespace korvo::test
{
// "<source tree>/<relative>" and "<build folder>/<relative>" (the root alone for ""); the text
// lives as long as the process.
const char* SourcePath(const char* relative);
const char* BuildPath(const char* relative);
} // namespace korvo::test
