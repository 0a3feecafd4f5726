// The station sheet's property pages: one for the whole configuration, two for a station, one
// for a data block and nine for a process variable. Each page knows its place in its set and
// shows the object the sheet gives it; a page that becomes active tells the panel its index,
// so that the sheet reopens on it. The fields of the pages come with their own editing.
#pragma once

#include "korvo/model/LongOrFloat.h"

#include "platform/ui/PropertyPage.h"

class IBaseBrowserObject;
class CComStaDbsPmk;
class CDbs;
class CPMakerConf;
class CStation;
class CStationSheet;
class SysDescription;

class CStationSheetPage : public CPropertyPage
{
    DECLARE_DYNAMIC(CStationSheetPage)
public:
    // The node kinds a page shows (the sheet's current kinds).
    static constexpr int kForRoot = 0;
    static constexpr int kForStation = 1;
    static constexpr int kForDbs = 2;
    static constexpr int kForVariable = 3;

    CStationSheetPage(UINT templateId, int kind, int position);

    void SetSheet(CStationSheet* sheet) { m_pStationSheet = sheet; }
    CStationSheet* GetStationSheet() const { return m_pStationSheet; }
    int GetNodeKind() const { return m_nKind; }
    // The page's fixed position in the set of its kind (variables: in the full set of nine).
    int GetPosition() const { return m_nPosition; }

    // The object shown (null: none); the page refreshes when it has a window.
    void SetObject(CComStaDbsPmk* object);
    CComStaDbsPmk* GetObject() const { return m_pObject; }
    // Shows the object again (its name may have changed).
    virtual void Refresh();

    BOOL OnSetActive() override;
    // A value typed into the field that has the focus is stored before the page goes (leaving
    // the page hides the field without taking its focus away).
    BOOL OnKillActive() override;

    // The name field (a control naming another variable) that last had the focus; 0: none.
    int GetFocusedNameField() const { return m_nFocusedNameField; }
    void SetFocusedNameField(int id) { m_nFocusedNameField = id; }
    static BOOL IsNameField(int id);

protected:
    BOOL OnInitDialog() override;
    // Reads a number typed into an edit: FALSE (and the old value written back) for a text that
    // is not one. Unsigned 16-bit fields are cut at 65535.
    BOOL ReadLong(int id, LONG& value);
    BOOL ReadWord(int id, WORD& value);
    BOOL ReadFloat(int id, float& value);
    void ShowLong(int id, LONG value);
    void ShowFloat(int id, float value);
    // A value of the variable by its value type, or in percent of its range.
    void ShowValue(int id, const CPMakerConf& variable, LongOrFloat value, BOOL percent);
    BOOL ReadValue(int id, const CPMakerConf& variable, LongOrFloat& value, BOOL percent);
    // The system kind of the variable's station.
    static int StationKindOf(const CPMakerConf& variable);
    void ShowItem(int id, BOOL show);
    void EnableItem(int id, BOOL enable);
    void CheckItem(int id, BOOL check);
    BOOL IsItemChecked(int id);
    // A name field that gets the focus becomes the browse dialog's target (and opens it).
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int m_nFocusedNameField = 0;
    // One bit per name field: the browse dialog was pointed at its variable since the page
    // became active.
    DWORD m_nBrowsedFields = 0;
    // Set while a page fills its lists: the selection changes that makes are not the user's.
    BOOL m_bFilling = FALSE;

    CStationSheet* m_pStationSheet = nullptr;
    CComStaDbsPmk* m_pObject = nullptr;
    int m_nKind;
    int m_nPosition;
};

// The station list (root): new and pasted stations, statistics by system kind, the sort.
class CStEditPage : public CStationSheetPage
{
public:
    CStEditPage();
    void Refresh() override;

    // The statistics filter: -1 all stations, else one system kind.
    int m_nFilterKind = -1;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    const SysDescription* SelectedDescription();
};
// A station: its communication system, attributes, connection variants and counts.
class CStationPage : public CStationSheetPage
{
public:
    CStationPage();
    void Refresh() override;
    // The paste button follows the clipboard: enabled exactly when a data block is there.
    void EnablePaste(BOOL enable);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CStation* Station() const;
    void ChooseDescription();
    void FillDescriptions();
    void ShowVariant();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The last description entry the station took (the combo goes back to it on a refusal).
    int m_nAcceptedDescription = -1;
};
// The computers a station is at home on, in their order, and its communication type.
class CStationDbPage : public CStationSheetPage
{
public:
    CStationDbPage();
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CStation* Station() const;
    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int step);
    void EnableMoves();

    // The selections of the two lists, kept across the refresh that fills them anew.
    int m_nProjectSelection = -1;
    int m_nStationSelection = -1;
};
// A data block: size or dead band by the station's kind, period, expiry, variable sort.
class CDbsPage : public CStationSheetPage
{
public:
    CDbsPage();
    void Refresh() override;
    // Enabled exactly when a variable is on the clipboard.
    void EnablePaste(BOOL enable);

    // Where the block's variables end: the furthest variable's offset plus the bytes it
    // touches (a bit field that crosses a byte boundary touches two).
    static int VariablesEnd(const CDbs* dbs);
    static int VariableEnd(const CPMakerConf& variable);
    // The value type of an OPC item by its "Datatype" property: single and double floats give
    // float, text gives text, anything else (and no such property) long.
    static int ItemValueType(IBaseBrowserObject* item);
    // Browses the block's OPC server and makes a variable of each item picked.
    void BrowseOpcServer(CDbs* dbs);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CDbs* Dbs() const;
    int StationKind() const;
};
// Where the variable's value comes from: its data type and address (or item name), its value
// type, comment and time variable, the system value it shows, and the variable's own commands.
class CPmTypePage : public CStationSheetPage
{
public:
    CPmTypePage();
    void Refresh() override;

    // The entries of the system-value selectors: category (field 0 of its text) and the values
    // of a category (fields 1, 2, ... up to the first empty one), each with its number.
    static CString SystemCategoryName(int category);
    static CString SystemValueName(int category, int value);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void FillTypes(int kind);
    void ShowSystemValue(CPMakerConf& variable);
    // After a new address: the block grows to hold the variable, after message 10229.
    void KeepInBlock(CPMakerConf& variable);

    // The station kind whose types the combo holds (-1: not filled).
    int m_nFilledKind = -1;
    // Marks the buttons and the type combo leave for the refresh that follows them.
    int m_nPendingType = -1;
    BOOL m_bPendingCopy = FALSE;
    BOOL m_bPendingRename = FALSE;
    BOOL m_bPendingDelete = FALSE;
};
// The variable's constant, sending and saving, dead band, smoothing and run-time value.
class CPmValPage : public CStationSheetPage
{
public:
    CPmValPage();
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void StoreConstant(CPMakerConf& variable);
    void StoreRunTimeValue(CPMakerConf& variable);
};
// When the variable's value counts as valid: the validity variable, the valid range, the
// server's validity and which uncertain OPC qualities still count as good.
class CPmValidityPage : public CStationSheetPage
{
public:
    CPmValidityPage();
    void Refresh() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
// The physical range and how raw values become physical ones: none, gain and offset, or the
// raw values of the range ends with an additional factor; the units; fitting into the range.
class CPmFysLimPage : public CStationSheetPage
{
public:
    CPmFysLimPage();
    void Refresh() override;

    // A new physical range: every value kept in percent keeps its percentage, and a scaling by
    // ranges keeps its raw values.
    static void ChangeRange(CPMakerConf& variable, LongOrFloat minimum, LongOrFloat maximum);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ApplyScaling(CPMakerConf& variable, LongOrFloat rawMax, LongOrFloat rawMin);
};
// The limits and the input and show ranges, as values or in percent, or supplied by other
// variables.
class CPmLimPage : public CStationSheetPage
{
public:
    CPmLimPage();
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
// Who may change the variable: the access levels, read-only switches, confirmation.
class CPmAcsPage : public CStationSheetPage
{
public:
    CPmAcsPage();
    void Refresh() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
// How the variable is archived: file, database or with its own time, the archive table, the
// interval and identifier, and dependent archiving under a master variable.
class CPmArcPage : public CStationSheetPage
{
public:
    CPmArcPage();
    void Refresh() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
// When a changed value is archived: the archive dead band and the check of the archive traffic.
class CPmArcLimPage : public CStationSheetPage
{
public:
    CPmArcLimPage();
    void Refresh() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
// Which limit crossings give warning and critical messages, how they are confirmed, and the
// message groups the variable belongs to.
class CPmMessPage : public CStationSheetPage
{
public:
    CPmMessPage();
    void Refresh() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
