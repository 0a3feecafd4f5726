// "korvolib.cof", the library manager's settings file in the program folder: the library open
// when the program last closed, the store-layout-on-close option and the four editor options
// (16 bits each). Written as "COF310"; files of versions up to 338 and files without a header
// (the fields from the start) are read, newer ones refused.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct LibCofSettings
{
    CString lastLibrary; // system form
    LONG storeLayout = 1;
    // Dotted group marks, resizable groups, scaled group members, thick marks.
    LONG editorOptions[4] = {1, 1, 1, 0};
};

enum class LibCofResult
{
    read,    // the file was read (the last library may be empty)
    absent,  // there is no file yet (a first start)
    missing, // the file is there but cannot be opened
    refused  // a newer version, or a file cut short
};

constexpr const char* kLibCofFileName = "korvolib.cof";
constexpr int kLibCofVersion = 310;
constexpr int kLibCofNewestRead = 338;
constexpr int kLibCofPathField = 256;
constexpr int kLibCofSize = 7 + kLibCofPathField + 10;

// Reads "<folder>\korvolib.cof" into settings; on any failure the settings keep their values
// and the last library becomes empty. A path without its terminating NUL is read as empty.
LibCofResult ReadLibCof(const CString& programFolder, LibCofSettings& settings);
// Writes the file whole. A library path that does not fit its field with the NUL (256 bytes or
// more) is written as an empty field with a program-log line, never cut. FALSE when the file
// cannot be written.
BOOL WriteLibCof(const CString& programFolder, const LibCofSettings& settings);
