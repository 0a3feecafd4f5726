// ScriptEditorLink: how the script module list reaches what lives above the engineering
// dialogs: the project's script text, its script modules and application entries, the right to
// change scripts, the main window's script flags and its last compile error, and the opening of
// the script editor. The main window installs its implementation and hands it over.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"

class CDbsConfObject;
class CConfMathObject;
class CWnd;

class ScriptEditorLink
{
public:
    virtual ~ScriptEditorLink() = default;

    // ---- The project document ----
    virtual CString GetScriptText() const = 0;
    virtual void SetScriptText(const CString& text) = 0;
    // The project came from the configuration database.
    virtual BOOL IsFromDatabase() const = 0;
    // The application entries, in the document's order.
    virtual int GetEntryCount() const = 0;
    virtual CDbsConfObject* GetEntry(int index) const = 0;
    // Every script module of the project.
    virtual void GetModules(CArray<CConfMathObject*, CConfMathObject*>& modules) const = 0;
    // FALSE when the configuration database user's rights lack the right to change scripts.
    virtual BOOL MayChangeScripts() const = 0;
    // The project changed (its script modules were written).
    virtual void SetProjectModified() = 0;
    // The project's title, for the editor's caption.
    virtual CString GetProjectTitle() const = 0;

    // ---- The main window ----
    virtual BOOL IsEditorOpen() const = 0;
    virtual void SetEditorOpen(BOOL open) = 0;
    // The text changed since the last compilation.
    virtual BOOL IsScriptChanged() const = 0;
    virtual void SetScriptChanged(BOOL changed) = 0;
    // The main window (activated when the editor closes), its message bar and program log.
    virtual CWnd* GetMainWindow() const = 0;
    virtual void ShowMessageText(const CString& text) = 0;
    virtual void LogError(const CString& text) = 0;
    // The last compilation's error: its character position in the text (-1: none) and message.
    virtual int GetErrorPosition() const = 0;
    virtual CString GetErrorMessage() const = 0;
    // Opens the script editor on the document's script text; it posts the owner message 1034
    // when it closes. The editor's window, or null when none can be made.
    virtual CWnd* OpenEditor(CWnd* owner) = 0;
    // The open editor's window, or null.
    virtual CWnd* GetEditorWindow() const = 0;
};
