// The three process-wide file version numbers that readers consult while a file is read: the
// project file's, the one shared by the system description file and the data files, and the
// workstation layout file's. Writers never consult them: they always write the newest layout.
#pragma once

// The newest layouts this program writes.
constexpr int kProjectFileVersion = 338;
constexpr int kSystemFileVersion = 337;
constexpr int kDataFileVersion = 314;
constexpr int kLayoutFileVersion = 317;

// The version of the project file being read (records stored in it consult it).
int GetProjectFileVersion();
void SetProjectFileVersion(int version);
// The version of the system description file or data file being read (stations, data
// blocks, variables and server descriptions consult it).
int GetSystemFileVersion();
void SetSystemFileVersion(int version);
// The version of the workstation layout file being read.
int GetLayoutFileVersion();
void SetLayoutFileVersion(int version);

// Back to the newest layouts (also the state at program start).
void ResetFileVersions();

// The version in a file header: the three characters after the magic read as a decimal
// number the way the C library's atoi reads them (leading blanks, a sign, digits up to the
// first other character; nothing readable gives 0).
int ParseFileVersionDigits(const char digits[3]);

// Sets the project file version for the life of the object and restores the previous one
// after it (files whose records consult it while they are read).
class CProjectFileVersionScope
{
public:
    explicit CProjectFileVersionScope(int version);
    ~CProjectFileVersionScope();
    CProjectFileVersionScope(const CProjectFileVersionScope&) = delete;
    CProjectFileVersionScope& operator=(const CProjectFileVersionScope&) = delete;

private:
    int m_previous;
};

// Sets the system description version for the life of the object and restores the previous
// one after it (reading the clipboard form, reading in tests).
class CSystemFileVersionScope
{
public:
    explicit CSystemFileVersionScope(int version);
    ~CSystemFileVersionScope();
    CSystemFileVersionScope(const CSystemFileVersionScope&) = delete;
    CSystemFileVersionScope& operator=(const CSystemFileVersionScope&) = delete;

private:
    int m_previous;
};
