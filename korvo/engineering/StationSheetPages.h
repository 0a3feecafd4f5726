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
class CPmTypePage : public CStationSheetPage
{
public:
    CPmTypePage();
};
class CPmValPage : public CStationSheetPage
{
public:
    CPmValPage();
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
class CPmFysLimPage : public CStationSheetPage
{
public:
    CPmFysLimPage();
};
class CPmLimPage : public CStationSheetPage
{
public:
    CPmLimPage();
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
class CPmArcPage : public CStationSheetPage
{
public:
    CPmArcPage();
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
