// CProjectInfo: the project's four files and its counts (stations, process variables, message
// definitions, pages, items, graphic objects). A worker counts a snapshot of the project taken
// when the dialog opens, so that the run cycle and the windows may go on meanwhile; OK and
// Cancel do nothing until the counts are shown.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <thread>
#include <vector>

class CKorvolibDoc;

// What the dialog shows of the project, copied on the window's thread.
struct ProjectInfoSnapshot
{
    CString files[4]; // project, system description, data file, work list, as stored
    CString baseFolder;
    BOOL pathMode = FALSE;             // the project keeps its paths relative to its folder
    BOOL separateLayoutFolder = FALSE; // the work list lies in a folder of its own
    int stations = 0;
    int variables = 0;
    int messages = 0;
    int pages = 0;
    std::vector<int> objectsPerItem; // every item of every page, in page order
};

class CProjectInfo : public CDialog
{
public:
    // The snapshot is taken here; `layoutFolder` is the program's own folder for work lists
    // (empty: the work list lies beside the project).
    CProjectInfo(CWnd* parent, const CKorvolibDoc& document, const CString& layoutFolder);
    ~CProjectInfo() override;

    static ProjectInfoSnapshot TakeSnapshot(const CKorvolibDoc& document, const CString& layoutFolder);
    // A path as shown: "[base]rest" in the path mode when it lies in the base folder.
    static CString ShowPath(const ProjectInfoSnapshot& snapshot, int file);

    BOOL m_bReady = FALSE;
    CString m_strProjectFile;
    CString m_strDescFile;
    CString m_strDataFile;
    CString m_strLayoutFile;
    int m_nStations = 0;
    int m_nVariables = 0;
    int m_nMessages = 0;
    int m_nPages = 0;
    int m_nItems = 0;
    int m_nObjects = 0;

    // The worker's command: the counts are there.
    static constexpr UINT kCountsReady = 3;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The worker's work: fills the members from the snapshot (on the worker's thread).
    virtual void CountContents();

    ProjectInfoSnapshot m_snapshot;

private:
    void ShowContents();
    void JoinWorker();

    std::thread m_worker;
};
