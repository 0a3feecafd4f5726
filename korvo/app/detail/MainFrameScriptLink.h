// The main window's side of the script editor and the script module list: the project's
// script text, modules and entries, the window's script flags and last compile error, and the
// editor opened from the application's script editor template.
#pragma once

#include "korvo/engineering/ScriptEditorLink.h"

class CMainFrame;

class MainFrameScriptLink : public ScriptEditorLink
{
public:
    explicit MainFrameScriptLink(CMainFrame& frame) : m_frame(frame) {}

    CString GetScriptText() const override;
    void SetScriptText(const CString& text) override;
    BOOL IsFromDatabase() const override;
    int GetEntryCount() const override;
    CDbsConfObject* GetEntry(int index) const override;
    void GetModules(CArray<CConfMathObject*, CConfMathObject*>& modules) const override;
    BOOL MayChangeScripts() const override;
    void SetProjectModified() override;
    CString GetProjectTitle() const override;
    BOOL IsEditorOpen() const override;
    void SetEditorOpen(BOOL open) override;
    BOOL IsScriptChanged() const override;
    void SetScriptChanged(BOOL changed) override;
    CWnd* GetMainWindow() const override;
    void ShowMessageText(const CString& text) override;
    void LogError(const CString& text) override;
    int GetErrorPosition() const override;
    CString GetErrorMessage() const override;
    CWnd* OpenEditor(CWnd* owner) override;
    CWnd* GetEditorWindow() const override;

private:
    CMainFrame& m_frame;
};
