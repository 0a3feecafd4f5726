// Tests that open the program's dialogs or read its texts load the English language library
// beside the programs (the main program's or the report generator's), as the program does at
// start. Each call makes it the current resource
// module again: the program's state reset after every test gives the resources back.
#pragma once

#include "korvo/util/LanguageLibrary.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvo::test
{
inline void LoadEnglishLanguageLibrary()
{
    // A library object per call: another test may have released every loaded language library.
    static std::unique_ptr<CLanguageLibrary> library;
    library = std::make_unique<CLanguageLibrary>();
    int index = 0;
    ASSERT_EQ(library->LoadLanguageLibrary("ENGLISH", &index), 1);
}

// The report generator's English language library ("KorvoRepENG.DLL").
inline void LoadReportEnglishLanguageLibrary()
{
    static std::unique_ptr<CLanguageLibrary> library;
    library = std::make_unique<CLanguageLibrary>("SOFTWARE\\HALM\\Korvo", "REP");
    int index = 0;
    ASSERT_EQ(library->LoadLanguageLibrary("ENGLISH", &index), 1);
}
} // namespace korvo::test
