// What the main window gives the archive retrieval: its history options, the open project's
// archive settings, the archive folder, the progress over its windows, slices of the run
// cycle and the replay with scripts of the run start. It owns the retrieval, which it
// installs as the graphs' retrieval while the main window lives.
#pragma once

#include "korvo/archive/ArchiveRetriever.h"
#include "korvo/model/ArchiveSettings.h"

#include <memory>
#include <utility>
#include <vector>

class CMainFrame;

class CPMaker;

class CMainFrameRetrievalLink : public ArchiveRetrievalHost
{
public:
    explicit CMainFrameRetrievalLink(CMainFrame& frame);
    ~CMainFrameRetrievalLink() override;

    CArchiveRetriever& Retriever() { return m_retriever; }

    BOOL IsHistoryOn() override;
    BOOL IsDatabaseHistoryOn() override;
    const ArchiveSettings& GetArchiveSettings() override;
    CString GetArchiveFolder() override;
    CString GetDearchiveFolder() override;
    BOOL IsRunStarting() override;
    LONGLONG GetNow() override;
    DWORD GetTickCount() override;
    DWORD GetRunSliceMs() override;
    void BeginProgress(CWnd* parent, CYield* progress, BOOL cancelEnabled, const CString& text) override;
    BOOL PumpProgress() override;
    void SetProgressText(const CString& text) override;
    void EndProgress() override;
    void RunCycleSlice() override;
    void ReplayWithScripts(ArchiveRetrievalRequest& request, LONGLONG from, LONGLONG to,
                           const std::function<void(LONGLONG second)>& yield) override;

    // The main window's option of the database history is the option sheet's "read from the
    // database", the fifth of its main options (the third long option is the second archiving).
    static constexpr int kDatabaseHistoryOption = 4;

    // The scripted variables and the replayed internal ones, with their qualities as the last
    // script run of a replay left them; emptied by the caller before a retrieval.
    std::vector<std::pair<CPMaker*, WORD>> m_replayedQualities;

private:
    CMainFrame& m_frame;
    CArchiveRetriever m_retriever{*this};
    ArchiveSettings m_noProject;
    CYield* m_progress = nullptr;
    std::unique_ptr<CYield> m_ownProgress;
};
