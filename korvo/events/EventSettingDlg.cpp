// The event definitions dialog.
#include "korvo/events/EventSettingDlg.h"

#include "korvo/events/EventSettingLink.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/tools/SelectParamDlg.h"
#include "korvo/util/EnterString.h"
#include "korvo/util/NumberText.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

// The class passes kTemplateId to CDialog while the control ids come from the resource header, so
// the build stops if the two disagree on the template.
static_assert(IDD_EVENT_SETTINGS == CEventSettingDlg::kTemplateId);
// A kind is stored as the radio button's offset from IDC_EVENT_KIND_FIRST. The ids must therefore
// run without gaps and in the order of the kinds, and a new kind needs its button at the matching
// place.
static_assert(IDC_EVENT_KIND_LAST - IDC_EVENT_KIND_FIRST == CErrorMessage::kKindLoLo);

namespace
{
// The slot below starts out pointing at this object, so the methods that dereference
// CSeam<EventSettingLink>::Get() without a null check have a link to talk to even when no other
// has been put in the slot.
EventSettingLink g_noEventSettingLink;

// One group per bit of the WORD that Store builds. A larger count would shift bits out of the
// mask.
constexpr int kGroupCount = 16;
constexpr BYTE kProgramOptions =
    CErrorMessage::kExtraMinimised | CErrorMessage::kExtraMaximised | CErrorMessage::kExtraAlsoShow;
// These bits have a meaning only together with a program text. ShowProgramOptions and
// StoreProgramText clear them as one set when that text is empty.
constexpr BYTE kProgramBits = CErrorMessage::kExtraRunProgram | kProgramOptions;

// Kinds 0 and 4 to 7 last while their condition holds; only they can end while the variable
// is invalid.
bool HasDuration(int kind)
{
    // The >= test relies on the order of the kind constants: whatever follows kKindHiHi counts as
    // lasting too, so a new kind added at the end would be included here.
    return kind == CErrorMessage::kKindRange || kind >= CErrorMessage::kKindHiHi;
}

void SetFlag(BYTE& bits, BYTE flag, bool on)
{
    // The operands are promoted to int, and ~flag is then a negative int, so the result has to be
    // narrowed back to BYTE explicitly.
    bits = static_cast<BYTE>(on ? bits | flag : bits & ~flag);
}

CString Text(const CErrorMessage& definition, int index)
{
    // A text that was never set comes back as null. It is turned into an empty string here so that
    // callers can compare and display it without a check of their own.
    const char* text = definition.GetText(index);
    return text ? CString(text) : CString();
}

// The project's variables by name, brought up to date when the chooser opens.
class ProjectVariableSource final : public SortedVariableSource
{
public:
    CPSortObArray& RebuildSortedByName() override
    {
        // Without a project, or without an index by name, the chooser gets the empty m_none. It is
        // a member because the method returns a reference, which must outlive the call.
        if (CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables)
        {
            // The indexes are updated before the one by name is fetched, so the chooser doesn't
            // list variables from an outdated index.
            index->UpdatePMakerIndexes();
            if (CPSortObArray* byName = index->GetPMakerIndexByName())
                return *byName;
        }
        return m_none;
    }

private:
    CPSortObArray m_none;
};
} // namespace

template <> CSeam<EventSettingLink>::Slot CSeam<EventSettingLink>::s_slot{&g_noEventSettingLink};

// ---- limits ----

LongOrFloat CEventSettingDlg::ConvertLimit(LongOrFloat value, int from, int to)
{
    // Equal types need no work, and a type outside valueShort to valueFloat has no conversion
    // here. In both cases the caller gets its value back unchanged.
    if (from == to || from < valueShort || from > valueFloat || to < valueShort || to > valueFloat)
        return value;
    // The conversion works on the value as the type keeps it; a short is kept widened.
    union
    {
        SHORT s;
        LONG l;
        float f;
    } number{};
    // The member written must match the source type, since ConvertValueType works in place on the
    // raw union. A short is clamped first: 40000 becomes 32767 and -40000 becomes -32768, where a
    // plain cast would wrap to another number.
    if (from == valueFloat)
        number.f = value.Float();
    else if (from == valueShort)
        number.s = static_cast<SHORT>(value.Long() < -32768  ? -32768
                                      : value.Long() > 32767 ? 32767
                                                             : value.Long());
    else
        number.l = value.Long();
    ConvertValueType(from, to, &number);
    if (to == valueFloat)
        return LongOrFloat::FromFloat(number.f);
    // Only the member of the target type is read back. A short is widened again, because
    // LongOrFloat holds whole numbers as LONG.
    return LongOrFloat::FromLong(to == valueShort ? static_cast<LONG>(number.s) : number.l);
}

CString CEventSettingDlg::FormatLimit(LongOrFloat value, int type)
{
    // Shorts take the LONG path below as well, since a limit is kept widened whatever whole number
    // type it has.
    if (type == valueFloat)
    {
        float number = value.Float();
        return FormatItemValue(&number, valueFloat);
    }
    LONG number = value.Long();
    return FormatItemValue(&number, valueLong);
}

BOOL CEventSettingDlg::ParseLimit(const char* text, LongOrFloat& value, int type)
{
    // The text is parsed into a local first and value is written only on success. Store depends on
    // this: after a refusal it shows the old limit again from the untouched value.
    if (type == valueFloat)
    {
        float number = 0.0f;
        if (!ParseItemValue(text, &number, valueFloat))
            return FALSE;
        value.SetFloat(number);
        return TRUE;
    }
    LONG number = 0;
    if (!ParseItemValue(text, &number, valueLong))
        return FALSE;
    // A short that does not fit would come back as another number.
    if (type == valueShort && (number < -32768 || number > 32767))
        return FALSE;
    value.SetLong(number);
    return TRUE;
}

// ---- the dialog ----

CEventSettingDlg::CEventSettingDlg(CWnd* parent, CObArray& events, CObArray& deletedEvents)
    : CDialog(kTemplateId, parent), m_documentEvents(events), m_documentDeleted(deletedEvents)
{
    m_nIDHelp = kHelpId;
    // The dialog works on deep copies, m_list1 for the events and m_list2 for the deleted ones.
    // Nothing reaches the document's arrays until OnOK hands the copies over, so Cancel needs no
    // undo.
    for (const CObArray* source : {&events, &deletedEvents})
    {
        CObArray& target = source == &events ? m_list1 : m_list2;
        // The dynamic_cast skips null entries and objects of other classes. The static_casts to
        // CErrorMessage elsewhere in the dialog rely on these lists holding nothing else.
        for (INT_PTR i = 0; i < source->GetSize(); ++i)
            if (const auto* definition = dynamic_cast<const CErrorMessage*>(source->GetAt(i)))
                target.Add(new CErrorMessage(*definition));
    }
}

CEventSettingDlg::~CEventSettingDlg()
{
    // After Cancel this frees the working copies. After OK both lists are already empty, because
    // OnOK has passed the objects on to the document.
    FreeList(m_list1);
    FreeList(m_list2);
}

void CEventSettingDlg::FreeList(CObArray& list)
{
    // The array stores bare pointers and does not delete them itself. Emptying it afterwards keeps
    // a second call, or the destructor, from deleting the same objects again.
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        delete list.GetAt(i);
    list.RemoveAll();
}

CListBox* CEventSettingDlg::EventList() const
{
    return static_cast<CListBox*>(GetDlgItem(IDC_EVENT_LIST));
}

CListBox* CEventSettingDlg::GroupList() const
{
    return static_cast<CListBox*>(GetDlgItem(IDC_EVENT_GROUP_LIST));
}

BOOL CEventSettingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    EventSettingLink& link = *CSeam<EventSettingLink>::Get();
    m_databaseMode = link.IsDatabaseLinked();
    // Line i of the group list stands for bit i of m_groupMask, so the line labelled "1" is bit 0
    // and "16" is bit 15. The lines have to stay in this order.
    if (CListBox* groups = GroupList())
        for (int i = 1; i <= kGroupCount; ++i)
            groups->AddString(FormatString("%d", i));
    if (m_databaseMode)
    {
        // The database gives the numbers; the user may not.
        for (int id : {IDC_EVENT_NUMBER, IDC_EVENT_NUMBER_LABEL})
            if (CWnd* item = GetDlgItem(id))
                item->EnableWindow(FALSE);
        // The user can still look through the events when they are locked. Disabling the button is
        // just the visible part; OnOK asks the link again before it accepts anything.
        if (!link.MayChangeEvents())
            if (CWnd* ok = GetDlgItem(IDOK))
                ok->EnableWindow(FALSE);
    }
    FillList(0);
    return TRUE;
}

// Rebuilds the list box from m_list1 and selects a line. Line i must stay m_list1[i], because the
// selected line number is used directly as an index into the array. Code that adds, removes or
// renames an event has to keep the two in step.
void CEventSettingDlg::FillList(int select)
{
    if (CListBox* list = EventList())
    {
        list->ResetContent();
        for (INT_PTR i = 0; i < m_list1.GetSize(); ++i)
        {
            const int line = list->AddString(Text(*static_cast<CErrorMessage*>(m_list1[i]), 0));
            list->SetItemDataPtr(line, m_list1[i]);
        }
    }
    const int count = static_cast<int>(m_list1.GetSize());
    Select(count == 0 ? -1 : select < 0 ? 0 : select >= count ? count - 1 : select);
}

// Makes one event current and fills the controls from it. It does not save the controls first, so
// a caller that leaves an event with edits in them must call Store before this.
void CEventSettingDlg::Select(int index)
{
    // An index out of range, such as the -1 of a list box without selection, leaves no current
    // event. m_nCurrent and m_pCurrent are set together, and the rest of the dialog tests
    // m_pCurrent alone.
    m_nCurrent = index >= 0 && index < m_list1.GetSize() ? index : -1;
    m_pCurrent = m_nCurrent >= 0 ? static_cast<CErrorMessage*>(m_list1[m_nCurrent]) : nullptr;
    m_pVariable = nullptr;
    // The variable belongs to the previous event, so it is dropped and the Resolve call inside
    // Show has to look it up again.
    m_bResolved = FALSE;
    if (CListBox* list = EventList())
        list->SetCurSel(m_nCurrent);
    Show();
}

// Looks up the current event's variable by its stored name and adapts the limits to that
// variable's type. It runs once per selection; a caller that changes the variable name must reset
// m_bResolved so that the next Show repeats it.
void CEventSettingDlg::Resolve()
{
    if (m_bResolved || !m_pCurrent)
        return;
    m_bResolved = TRUE;
    CErrorMessage& definition = *m_pCurrent;
    CPMaker* variable = nullptr;
    if (CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables)
    {
        const CString name = Text(definition, CErrorMessage::kTextName);
        if (!name.IsEmpty())
            variable = index->FindPMakerByName(name);
    }
    m_pVariable = variable;
    if (variable)
    {
        const int type = variable->GetValueType();
        // Only the numeric types have limits to convert. With another type, the definition keeps
        // its limits and its own value type.
        if (type >= valueShort && type <= valueFloat)
        {
            // The old type is read before m_flags is rewritten, since both limits must be
            // converted from it. The limits and the type bits have to change together, or the
            // stored numbers would be read as the wrong type.
            const int from = definition.GetValueType();
            definition.m_rangeLow = ConvertLimit(definition.m_rangeLow, from, type);
            definition.m_rangeHigh = ConvertLimit(definition.m_rangeHigh, from, type);
            definition.m_flags =
                static_cast<BYTE>((definition.m_flags & ~CErrorMessage::kFlagValueType) | type);
        }
    }
    // This also runs with null when the name is empty or unknown, so the definition does not hold
    // on to a variable found earlier.
    definition.SetVariable(variable);
}

// Fills the controls from the current event and sets which of them can be used. Unsaved input is
// overwritten, so the command handlers call Store, or write the changed fields themselves, before
// they come here.
void CEventSettingDlg::Show()
{
    Resolve();
    // Setting texts and checks can send notifications back to OnCommand, where EN_CHANGE of the
    // number field, for example, would be taken for typing. The previous value is restored rather
    // than false, so a caller that was already quiet stays so.
    const bool wasQuiet = m_quiet;
    m_quiet = true;
    if (!m_pCurrent)
    {
        ShowEmpty();
        m_quiet = wasQuiet;
        return;
    }
    const CErrorMessage& d = *m_pCurrent;
    const int kind = d.m_kind;
    const bool fromVariable = (d.m_flags & CErrorMessage::kFlagTextFromVariable) != 0;

    for (UINT id = IDC_EVENT_KIND_FIRST; id <= IDC_EVENT_KIND_LAST; ++id)
        CheckDlgButton(id,
                       id - IDC_EVENT_KIND_FIRST == static_cast<UINT>(kind) ? BST_CHECKED : BST_UNCHECKED);
    const int eventClass = d.GetEventClass();
    // The classes count from 1, so class 2 checks IDC_EVENT_CLASS_2. For class 0 the id passed is
    // 0, which lies outside the group and leaves the three buttons unchecked.
    CheckRadioButton(IDC_EVENT_CLASS_1, IDC_EVENT_CLASS_3,
                     eventClass >= 1 ? IDC_EVENT_CLASS_1 + eventClass - 1 : 0);

    CWnd* focus = CWnd::GetFocus();
    CWnd* variableField = GetDlgItem(IDC_EVENT_VARIABLE);
    // While the user is in the variable field its text is left alone, since replacing it would
    // disturb the typing and the caret.
    if (!variableField || focus != variableField)
        SetDlgItemText(IDC_EVENT_VARIABLE, Text(d, CErrorMessage::kTextName));
    // The id is kept as a DWORD but shown signed: 0xFFFFFFFF appears as -1, the same form
    // ReadEventNumber accepts.
    SetDlgItemText(IDC_EVENT_NUMBER, FormatString("%d", static_cast<int>(static_cast<LONG>(d.m_variableId))));
    SetDlgItemText(IDC_EVENT_MESSAGE, Text(d, CErrorMessage::kTextMessage));
    SetDlgItemText(IDC_EVENT_EXPLANATION, Text(d, CErrorMessage::kTextFurther));
    SetDlgItemText(IDC_EVENT_RAISE_SOUND, Text(d, CErrorMessage::kTextStartSound));
    SetDlgItemText(IDC_EVENT_END_SOUND, Text(d, CErrorMessage::kTextEndSound));
    SetDlgItemText(IDC_EVENT_PROGRAM, Text(d, CErrorMessage::kTextProgram));
    SetDlgItemText(IDC_EVENT_LOW_LIMIT, FormatLimit(d.m_rangeLow, d.GetValueType()));
    SetDlgItemText(IDC_EVENT_HIGH_LIMIT, FormatLimit(d.m_rangeHigh, d.GetValueType()));
    CheckDlgButton(IDC_EVENT_TEXT_FROM_VARIABLE, fromVariable ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EVENT_ARCHIVE,
                   (d.m_flags & CErrorMessage::kFlagArchive) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EVENT_ACKNOWLEDGE,
                   (d.m_flags & CErrorMessage::kFlagAcknowledge) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EVENT_END_IF_INVALID,
                   (d.m_flags & CErrorMessage::kFlagEndIfInvalid) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EVENT_COUNTED,
                   (d.m_options & CErrorMessage::kOptionCounted) ? BST_CHECKED : BST_UNCHECKED);
    // A mask of 5, for example, has bits 0 and 2 set and selects the lines "1" and "3". Lines
    // without a bit are deselected, so nothing remains from the event shown before.
    if (CListBox* groups = GroupList())
        for (int i = 0; i < kGroupCount; ++i)
            groups->SetSel(i, (d.m_groupMask >> i) & 1 ? TRUE : FALSE);

    // The table also lists controls that are simply switched on, because ShowEmpty may have
    // disabled them. The conditional rows follow the event: limits only for the range kind, and a
    // message only if the text does not come from the variable.
    const struct
    {
        int id;
        bool on;
    } enabled[] = {
        {IDC_EVENT_VARIABLE, true},
        {IDC_EVENT_CHOOSE_VARIABLE, true},
        // An empty list disabled it; the database gives the numbers itself.
        {IDC_EVENT_NUMBER, !IsDatabaseMode()},
        {IDC_EVENT_MESSAGE, !fromVariable},
        {IDC_EVENT_TEXT_FROM_VARIABLE, true},
        {IDC_EVENT_EXPLANATION, true},
        {IDC_EVENT_LOW_LIMIT, kind == CErrorMessage::kKindRange},
        {IDC_EVENT_HIGH_LIMIT, kind == CErrorMessage::kKindRange},
        {IDC_EVENT_CLASS_1, true},
        {IDC_EVENT_CLASS_2, true},
        {IDC_EVENT_CLASS_3, true},
        {IDC_EVENT_GROUP_LIST, true},
        {IDC_EVENT_ARCHIVE, true},
        {IDC_EVENT_ACKNOWLEDGE, true},
        {IDC_EVENT_END_IF_INVALID, HasDuration(kind)},
        {IDC_EVENT_COUNTED, true},
        {IDC_EVENT_RAISE_SOUND, true},
        {IDC_EVENT_END_SOUND, true},
        {IDC_EVENT_BROWSE_RAISE_SOUND, true},
        {IDC_EVENT_BROWSE_END_SOUND, true},
        {IDC_EVENT_PROGRAM, true},
        {IDC_EVENT_BROWSE_PROGRAM, true},
        {IDC_EVENT_RENAME, true},
        {IDC_EVENT_DELETE, true},
    };
    for (const auto& item : enabled)
        if (CWnd* control = GetDlgItem(item.id))
            control->EnableWindow(item.on);
    for (UINT id = IDC_EVENT_KIND_FIRST; id <= IDC_EVENT_KIND_LAST; ++id)
        if (CWnd* control = GetDlgItem(static_cast<int>(id)))
            control->EnableWindow(TRUE);
    // This comes last because it may disable the acknowledge box, which the table above has just
    // enabled.
    ShowProgramOptions();
    m_quiet = wasQuiet;
}

// Puts the controls in a neutral state when no event is current. Show calls it with m_quiet set.
// The kind and class checked here are for display only, as Store returns at once without a current
// event.
void CEventSettingDlg::ShowEmpty()
{
    static constexpr int kTexts[] = {IDC_EVENT_VARIABLE,    IDC_EVENT_NUMBER,      IDC_EVENT_MESSAGE,
                                     IDC_EVENT_EXPLANATION, IDC_EVENT_RAISE_SOUND, IDC_EVENT_END_SOUND,
                                     IDC_EVENT_PROGRAM,     IDC_EVENT_LOW_LIMIT,   IDC_EVENT_HIGH_LIMIT};
    for (int id : kTexts)
        SetDlgItemText(id, "");
    static constexpr int kChecks[] = {IDC_EVENT_TEXT_FROM_VARIABLE, IDC_EVENT_ARCHIVE,  IDC_EVENT_ACKNOWLEDGE,
                                      IDC_EVENT_END_IF_INVALID,     IDC_EVENT_COUNTED,  IDC_EVENT_MINIMISED,
                                      IDC_EVENT_MAXIMISED,          IDC_EVENT_ALSO_SHOW};
    for (int id : kChecks)
        CheckDlgButton(id, BST_UNCHECKED);
    CheckRadioButton(IDC_EVENT_KIND_FIRST, IDC_EVENT_KIND_LAST, IDC_EVENT_KIND_FIRST);
    CheckRadioButton(IDC_EVENT_CLASS_1, IDC_EVENT_CLASS_3, IDC_EVENT_CLASS_3);
    if (CListBox* groups = GroupList())
        groups->SelItemRange(FALSE, 0, kGroupCount - 1);
    // New, Import and Export are not in this list, so a first event can still be created or read
    // in. The button that chooses a variable stays usable too, and OnChooseVariable answers it
    // with a message.
    static constexpr int kDisabled[] = {
        IDC_EVENT_VARIABLE,
        IDC_EVENT_MESSAGE,
        IDC_EVENT_TEXT_FROM_VARIABLE,
        IDC_EVENT_EXPLANATION,
        IDC_EVENT_LOW_LIMIT,
        IDC_EVENT_HIGH_LIMIT,
        IDC_EVENT_CLASS_1,
        IDC_EVENT_CLASS_2,
        IDC_EVENT_CLASS_3,
        IDC_EVENT_GROUP_LIST,
        IDC_EVENT_ARCHIVE,
        IDC_EVENT_ACKNOWLEDGE,
        IDC_EVENT_END_IF_INVALID,
        IDC_EVENT_COUNTED,
        IDC_EVENT_RAISE_SOUND,
        IDC_EVENT_END_SOUND,
        IDC_EVENT_BROWSE_RAISE_SOUND,
        IDC_EVENT_BROWSE_END_SOUND,
        IDC_EVENT_PROGRAM,
        IDC_EVENT_BROWSE_PROGRAM,
        IDC_EVENT_MINIMISED,
        IDC_EVENT_MAXIMISED,
        IDC_EVENT_ALSO_SHOW,
        IDC_EVENT_RENAME,
        IDC_EVENT_DELETE,
        IDC_EVENT_NUMBER,
    };
    for (int id : kDisabled)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(FALSE);
    for (UINT id = IDC_EVENT_KIND_FIRST; id <= IDC_EVENT_KIND_LAST; ++id)
        if (CWnd* control = GetDlgItem(static_cast<int>(id)))
            control->EnableWindow(FALSE);
}

// Brings the three program options and the acknowledge box in line with the program text. It
// corrects the definition as well as the controls, and it reads the stored text, so a newly typed
// program must go through StoreProgramText first.
void CEventSettingDlg::ShowProgramOptions()
{
    if (!m_pCurrent)
        return;
    CErrorMessage& d = *m_pCurrent;
    const bool program = !Text(d, CErrorMessage::kTextProgram).IsEmpty();
    // Without a program these bits would mean nothing, and leaving them set would bring old
    // choices back as soon as another program was entered.
    if (!program)
        d.m_extra = static_cast<BYTE>(d.m_extra & ~kProgramBits);
    const struct
    {
        int id;
        BYTE bit;
    } options[] = {{IDC_EVENT_MINIMISED, CErrorMessage::kExtraMinimised},
                   {IDC_EVENT_MAXIMISED, CErrorMessage::kExtraMaximised},
                   {IDC_EVENT_ALSO_SHOW, CErrorMessage::kExtraAlsoShow}};
    for (const auto& option : options)
    {
        CheckDlgButton(option.id, (d.m_extra & option.bit) ? BST_CHECKED : BST_UNCHECKED);
        if (CWnd* control = GetDlgItem(option.id))
            control->EnableWindow(program);
    }
    // An event that starts a program waits for acknowledgement only where the alarm window
    // shows it as well.
    const bool acknowledgeable = !program || (d.m_extra & CErrorMessage::kExtraAlsoShow) != 0;
    if (!acknowledgeable)
    {
        d.m_flags = static_cast<BYTE>(d.m_flags & ~CErrorMessage::kFlagAcknowledge);
        CheckDlgButton(IDC_EVENT_ACKNOWLEDGE, BST_UNCHECKED);
    }
    if (CWnd* control = GetDlgItem(IDC_EVENT_ACKNOWLEDGE))
        control->EnableWindow(acknowledgeable);
}

// Copies the controls into the current event, the counterpart of Show. Handlers call it before
// they change the selection, open a dialog that may lead to a new display, or close. It does
// nothing without a current event. The event number is not read here, because ReadEventNumber
// stores it on each change.
void CEventSettingDlg::Store()
{
    if (!m_pCurrent)
        return;
    CErrorMessage& d = *m_pCurrent;
    const int checked = GetCheckedRadioButton(IDC_EVENT_KIND_FIRST, IDC_EVENT_KIND_LAST);
    // The kind is stored first because HasDuration below must judge the new kind. If no button is
    // checked, the stored kind stays.
    if (checked >= IDC_EVENT_KIND_FIRST && checked <= IDC_EVENT_KIND_LAST)
        d.m_kind = static_cast<BYTE>(checked - IDC_EVENT_KIND_FIRST);

    const bool wasQuiet = m_quiet;
    m_quiet = true;
    const int type = d.GetValueType();
    for (auto [id, limit] :
         {std::pair{IDC_EVENT_LOW_LIMIT, &d.m_rangeLow}, std::pair{IDC_EVENT_HIGH_LIMIT, &d.m_rangeHigh}})
    {
        CString text;
        GetDlgItemText(id, text);
        // A text that does not parse leaves the limit as it was, and the field goes back to
        // showing that limit. Rewriting the field is why m_quiet is set around the loop.
        if (!ParseLimit(text, *limit, type))
            SetDlgItemText(id, FormatLimit(*limit, type));
    }
    m_quiet = wasQuiet;

    SetFlag(d.m_flags, CErrorMessage::kFlagArchive, IsDlgButtonChecked(IDC_EVENT_ARCHIVE) == BST_CHECKED);
    SetFlag(d.m_flags, CErrorMessage::kFlagAcknowledge,
            IsDlgButtonChecked(IDC_EVENT_ACKNOWLEDGE) == BST_CHECKED);
    SetFlag(d.m_options, CErrorMessage::kOptionCounted, IsDlgButtonChecked(IDC_EVENT_COUNTED) == BST_CHECKED);
    const bool fromVariable = IsDlgButtonChecked(IDC_EVENT_TEXT_FROM_VARIABLE) == BST_CHECKED;
    SetFlag(d.m_flags, CErrorMessage::kFlagTextFromVariable, fromVariable);
    // A kind without a duration loses this flag even if its disabled box is still checked, as
    // after a change from kind 4 to kind 1.
    SetFlag(d.m_flags, CErrorMessage::kFlagEndIfInvalid,
            HasDuration(d.m_kind) && IsDlgButtonChecked(IDC_EVENT_END_IF_INVALID) == BST_CHECKED);

    CString text;
    // With the text taken from the variable, an empty message is stored, so a message typed
    // earlier is not kept for when the box is unchecked again.
    if (!fromVariable)
        GetDlgItemText(IDC_EVENT_MESSAGE, text);
    d.SetText(CErrorMessage::kTextMessage, text);
    for (auto [id, index] : {std::pair{IDC_EVENT_EXPLANATION, CErrorMessage::kTextFurther},
                             std::pair{IDC_EVENT_RAISE_SOUND, CErrorMessage::kTextStartSound},
                             std::pair{IDC_EVENT_END_SOUND, CErrorMessage::kTextEndSound}})
    {
        GetDlgItemText(id, text);
        d.SetText(index, text);
    }

    // The mask is built from zero, so deselected lines lose their bits. Selecting the lines "1"
    // and "3" gives 1 | 4 = 5. The > 0 test also passes over the negative error value of GetSel.
    WORD mask = 0;
    if (CListBox* groups = GroupList())
        for (int i = 0; i < kGroupCount; ++i)
            if (groups->GetSel(i) > 0)
                mask = static_cast<WORD>(mask | (1u << i));
    d.m_groupMask = mask;

    int eventClass = 0;
    for (int c = 1; c <= 3 && eventClass == 0; ++c)
        if (IsDlgButtonChecked(IDC_EVENT_CLASS_1 + c - 1) == BST_CHECKED)
            eventClass = c;
    // The class lies two bits up in m_flags: class 3 is stored as 12. The old class bits are
    // cleared first, since otherwise 1 followed by 2 would leave 3.
    d.m_flags = static_cast<BYTE>((d.m_flags & ~CErrorMessage::kFlagClass) | eventClass << 2);

    // The program text too: an OK by the keyboard while the text has the focus would lose it.
    StoreProgramText();
    // StoreProgramText has just decided this bit. Without a program it has cleared the options
    // too, and the check boxes must not set them again.
    if (d.m_extra & CErrorMessage::kExtraRunProgram)
    {
        SetFlag(d.m_extra, CErrorMessage::kExtraMinimised,
                IsDlgButtonChecked(IDC_EVENT_MINIMISED) == BST_CHECKED);
        SetFlag(d.m_extra, CErrorMessage::kExtraMaximised,
                IsDlgButtonChecked(IDC_EVENT_MAXIMISED) == BST_CHECKED);
        SetFlag(d.m_extra, CErrorMessage::kExtraAlsoShow,
                IsDlgButtonChecked(IDC_EVENT_ALSO_SHOW) == BST_CHECKED);
    }
}

// Stores the program text and derives kExtraRunProgram from it, so the bit is set exactly when the
// text is not empty. It is separate from Store because leaving the program field needs only this
// part.
void CEventSettingDlg::StoreProgramText()
{
    if (!m_pCurrent)
        return;
    CString program;
    GetDlgItemText(IDC_EVENT_PROGRAM, program);
    CErrorMessage& d = *m_pCurrent;
    d.SetText(CErrorMessage::kTextProgram, program);
    if (program.IsEmpty())
        d.m_extra = static_cast<BYTE>(d.m_extra & ~kProgramBits);
    else
        d.m_extra |= CErrorMessage::kExtraRunProgram;
}

// Runs on each change of the number field. A valid 32-bit number is stored at once; anything else
// puts the stored number back into the field.
void CEventSettingDlg::ReadEventNumber()
{
    if (!m_pCurrent)
        return;
    CString text;
    GetDlgItemText(IDC_EVENT_NUMBER, text);
    const char* start = text.GetString();
    char* end = nullptr;
    // strtoll reports overflow only through errno and leaves an older value there on success, so
    // errno has to be cleared first.
    errno = 0;
    const long long number = std::strtoll(start, &end, 10);
    // Blanks after the digits are skipped, so "12 " gives 12. "12a" stops at the a and is refused,
    // and a text without digits leaves end at start.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    const bool valid = end != start && end && *end == '\0' && errno == 0 && number >= INT32_MIN &&
                       number <= INT32_MAX && std::strspn(start, " \t") < std::strlen(start);
    if (valid)
    {
        m_pCurrent->m_variableId = static_cast<DWORD>(static_cast<LONG>(number));
        return;
    }
    // Putting the number back raises EN_CHANGE again, which m_quiet keeps from coming here a
    // second time. Plain false is right afterwards, because OnCommand calls this only while
    // m_quiet is false.
    m_quiet = true;
    SetDlgItemText(IDC_EVENT_NUMBER,
                   FormatString("%d", static_cast<int>(static_cast<LONG>(m_pCurrent->m_variableId))));
    m_quiet = false;
}

// Returns the index of the first event with this key text, or -1. The key is the event's own name;
// kTextName holds the name of its variable.
int CEventSettingDlg::FindByName(const CObArray& list, const CString& name) const
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (Text(*static_cast<const CErrorMessage*>(list[i]), CErrorMessage::kTextKey) == name)
            return static_cast<int>(i);
    return -1;
}

BOOL CEventSettingDlg::HasNumber(const CErrorMessage& definition)
{
    // 0 stands for an event without a number. OnRename sets it when the new name has none to take
    // over.
    return definition.m_variableId != 0;
}

// Makes an entry that keeps just the key and the number of an event, for m_list2. OnNew and
// OnRename find the number there again by name. The caller owns the result and passes it on to the
// list.
CErrorMessage* CEventSettingDlg::MakePlaceholder(const CErrorMessage& definition)
{
    auto* placeholder = new CErrorMessage();
    placeholder->SetText(CErrorMessage::kTextKey, definition.GetText(CErrorMessage::kTextKey));
    placeholder->m_variableId = definition.m_variableId;
    placeholder->m_options |= CErrorMessage::kOptionPlaceholder;
    return placeholder;
}

void CEventSettingDlg::Message(UINT id, UINT type)
{
    // A type of 0 stands for the usual exclamation box. As MB_OK is itself 0, passing it alone
    // gives that box too.
    AfxMessageBox(id, type ? type : MB_OK | MB_ICONEXCLAMATION);
}

int CEventSettingDlg::Question(UINT id, const CString& name)
{
    CString text;
    AfxFormatString1(text, id, name);
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION);
}

CPMaker* CEventSettingDlg::ChooseVariable(const CString& initial)
{
    // The chooser works with a reference to the source, so the source is declared first and is
    // destroyed after it.
    ProjectVariableSource source;
    CSelectParamDlg chooser(this, source);
    chooser.m_strInitialText = initial;
    if (chooser.DoModal() != IDOK)
        return nullptr;
    return chooser.GetChosen();
}

BOOL CEventSettingDlg::AskName(CString& name, UINT titleId)
{
    CEnterString entry(name, this);
    return entry.AskTextById(name, titleId, IDS_EVENT_NAME_PROMPT);
}

// ---- commands ----

BOOL CEventSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // While the dialog fills its own controls, their notifications go straight to the base class.
    // OK and Cancel are exempt, so they are handled the same way whatever the flag says.
    if (m_quiet && id != IDOK && id != IDCANCEL)
        return CDialog::OnCommand(wParam, lParam);
    if (id >= IDC_EVENT_KIND_FIRST && id <= IDC_EVENT_KIND_LAST && code == BN_CLICKED)
    {
        // Store saves the new kind and Show then enables the fields that belong to it. In the
        // other order, Show would check the button of the old kind again.
        Store();
        Show();
        return TRUE;
    }
    switch (id)
    {
    case IDC_EVENT_LIST:
        if (code == LBN_SELCHANGE)
        {
            // The list box has already moved on, but m_pCurrent still points to the event being
            // left. Its controls are saved now, before Select overwrites them.
            Store();
            CListBox* list = EventList();
            Select(list ? list->GetCurSel() : -1);
            return TRUE;
        }
        break;
    case IDC_EVENT_TEXT_FROM_VARIABLE:
        if (code == BN_CLICKED)
        {
            Store();
            Show();
            return TRUE;
        }
        break;
    case IDC_EVENT_LOW_LIMIT:
    case IDC_EVENT_HIGH_LIMIT:
        if (code == EN_KILLFOCUS)
        {
            // Show follows so that an accepted limit appears in the standard format.
            Store();
            Show();
            return TRUE;
        }
        break;
    case IDC_EVENT_NUMBER:
        if (code == EN_CHANGE)
        {
            ReadEventNumber();
            return TRUE;
        }
        break;
    case IDC_EVENT_PROGRAM:
        if (code == EN_KILLFOCUS)
        {
            // The text is stored first, as ShowProgramOptions judges by the stored program and not
            // by the field.
            StoreProgramText();
            m_quiet = true;
            ShowProgramOptions();
            m_quiet = false;
            return TRUE;
        }
        break;
    case IDC_EVENT_MINIMISED:
    case IDC_EVENT_MAXIMISED:
        if (code == BN_CLICKED && m_pCurrent)
        {
            // The two show modes exclude each other.
            const int other = id == IDC_EVENT_MINIMISED ? IDC_EVENT_MAXIMISED : IDC_EVENT_MINIMISED;
            // Checking one clears the other, but unchecking one leaves the other alone, so both
            // may be off. Both bits are then written from the boxes, which keeps the definition in
            // step.
            if (IsDlgButtonChecked(id) == BST_CHECKED)
                CheckDlgButton(other, BST_UNCHECKED);
            SetFlag(m_pCurrent->m_extra, CErrorMessage::kExtraMinimised,
                    IsDlgButtonChecked(IDC_EVENT_MINIMISED) == BST_CHECKED);
            SetFlag(m_pCurrent->m_extra, CErrorMessage::kExtraMaximised,
                    IsDlgButtonChecked(IDC_EVENT_MAXIMISED) == BST_CHECKED);
            return TRUE;
        }
        break;
    case IDC_EVENT_ALSO_SHOW:
        if (code == BN_CLICKED && m_pCurrent)
        {
            const bool shown = IsDlgButtonChecked(IDC_EVENT_ALSO_SHOW) == BST_CHECKED;
            SetFlag(m_pCurrent->m_extra, CErrorMessage::kExtraAlsoShow, shown);
            // An event that is no longer shown in the alarm window can't be acknowledged there, so
            // the flag, the check and the box are withdrawn together. Turning the option on only
            // enables the box again.
            if (!shown)
            {
                m_pCurrent->m_flags =
                    static_cast<BYTE>(m_pCurrent->m_flags & ~CErrorMessage::kFlagAcknowledge);
                CheckDlgButton(IDC_EVENT_ACKNOWLEDGE, BST_UNCHECKED);
            }
            if (CWnd* control = GetDlgItem(IDC_EVENT_ACKNOWLEDGE))
                control->EnableWindow(shown);
            return TRUE;
        }
        break;
    default:
        break;
    }
    if (code == BN_CLICKED)
    {
        switch (id)
        {
        case IDC_EVENT_NEW:
            OnNew();
            return TRUE;
        case IDC_EVENT_RENAME:
            OnRename();
            return TRUE;
        case IDC_EVENT_DELETE:
            OnDelete();
            return TRUE;
        case IDC_EVENT_CHOOSE_VARIABLE:
            OnChooseVariable();
            return TRUE;
        case IDC_EVENT_BROWSE_PROGRAM:
            OnBrowseProgram();
            return TRUE;
        case IDC_EVENT_BROWSE_RAISE_SOUND:
            OnBrowseSound(IDC_EVENT_RAISE_SOUND);
            return TRUE;
        case IDC_EVENT_BROWSE_END_SOUND:
            OnBrowseSound(IDC_EVENT_END_SOUND);
            return TRUE;
        case IDC_EVENT_IMPORT:
            OnImport();
            return TRUE;
        case IDC_EVENT_EXPORT:
            OnExport();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Creates an event for a chosen variable under a name not yet used in m_list1. In database mode a
// deleted event of the same name gives its number back, and if the user agrees, its whole
// definition.
void CEventSettingDlg::OnNew()
{
    // The edits to the current event are saved first, because the new event takes over the
    // controls at the end.
    Store();
    CPMaker* variable = ChooseVariable(CString());
    if (!variable)
        return;
    // The variable's name is the first suggestion. The loop goes on until the name is free or the
    // user cancels, and nothing has been changed up to then.
    CString name = variable->GetNameText();
    for (;;)
    {
        if (!AskName(name, IDS_EVENT_NEW_TITLE))
            return;
        if (FindByName(m_list1, name) < 0)
            break;
        Message(IDS_EVENT_NAME_TAKEN);
    }
    std::unique_ptr<CErrorMessage> definition;
    DWORD number = 0;
    if (IsDatabaseMode())
    {
        const int deleted = FindByName(m_list2, name);
        if (deleted >= 0)
        {
            // The entry leaves m_list2 in either case, since its name is in use again. The
            // unique_ptr deletes it at the end of the block unless it is moved on.
            std::unique_ptr<CErrorMessage> taken(static_cast<CErrorMessage*>(m_list2[deleted]));
            m_list2.RemoveAt(deleted);
            // The number is kept whatever the answer: a new "Pump" after a deleted one with number
            // 7 gets 7 again. A placeholder has nothing more to give back, so no question is asked
            // for it.
            number = taken->m_variableId;
            if (!(taken->m_options & CErrorMessage::kOptionPlaceholder) &&
                Question(IDS_EVENT_TAKE_BACK, name) == IDYES)
                definition = std::move(taken);
        }
    }
    const bool fresh = !definition;
    if (fresh)
    {
        definition = std::make_unique<CErrorMessage>();
        definition->SetText(CErrorMessage::kTextKey, name);
        definition->SetText(CErrorMessage::kTextName, variable->GetNameText());
        definition->m_variableId = number;
    }
    definition->m_options = static_cast<BYTE>(definition->m_options & ~CErrorMessage::kOptionPlaceholder);
    // From here on m_list1 owns the object. The list box holds the bare pointer as item data and
    // does not delete it.
    CErrorMessage* added = definition.release();
    m_list1.Add(added);
    if (CListBox* list = EventList())
    {
        const int line = list->AddString(name);
        list->SetItemDataPtr(line, added);
    }
    // Shown once to fill the controls, stored from them and shown again with its variable.
    Select(static_cast<int>(m_list1.GetSize()) - 1);
    Store();
    // Makes Show look the variable up once more, now that the definition holds what the controls
    // contained.
    m_bResolved = FALSE;
    Show();
}

// Gives the current event a new key. In database mode the number belongs to the name, so the old
// name stays behind in m_list2 with its number, and the event takes the number of a deleted event
// of the new name, or 0.
void CEventSettingDlg::OnRename()
{
    if (!m_pCurrent)
        return;
    Store();
    CErrorMessage& d = *m_pCurrent;
    CString name = Text(d, CErrorMessage::kTextKey);
    for (;;)
    {
        if (!AskName(name, IDS_EVENT_RENAME_TITLE))
            return;
        // Its own name counts as taken too: a rename must change the name.
        if (FindByName(m_list1, name) < 0)
            break;
        Message(IDS_EVENT_NAME_TAKEN);
    }
    if (IsDatabaseMode())
    {
        const int deleted = FindByName(m_list2, name);
        if (deleted >= 0)
        {
            auto* taken = static_cast<CErrorMessage*>(m_list2[deleted]);
            m_list2.RemoveAt(deleted);
            if (Question(IDS_EVENT_RENAME_OVER_DELETED, name) != IDYES)
            {
                // The user declined, so the entry goes back to its old place and the event keeps
                // its name and number.
                m_list2.InsertAt(deleted, taken);
                return;
            }
            // The placeholder copies key and number, so it must be made before either changes. If
            // event A with number 5 becomes B, and a deleted B had 9, m_list2 gets A with 5 and
            // the event goes on with 9.
            if (HasNumber(d))
                m_list2.Add(MakePlaceholder(d));
            d.m_variableId = taken->m_variableId;
            delete taken;
        }
        else if (HasNumber(d))
        {
            m_list2.Add(MakePlaceholder(d));
            d.m_variableId = 0;
        }
    }
    d.SetText(CErrorMessage::kTextKey, name);
    if (CListBox* list = EventList())
    {
        // The line is replaced in the same position, because the line number must remain the index
        // in m_list1. The new line needs its item data again.
        list->DeleteString(static_cast<UINT>(m_nCurrent));
        const int line = list->InsertString(m_nCurrent, name);
        list->SetItemDataPtr(line, &d);
        list->SetCurSel(line);
    }
    Show();
}

// Takes the current event out of m_list1. In database mode an event with a number leaves an entry
// in m_list2, either itself or a placeholder, so its name and number are still known.
void CEventSettingDlg::OnDelete()
{
    if (!m_pCurrent)
        return;
    Store();
    const int index = m_nCurrent;
    // The unique_ptr takes the object over before the list drops its pointer. m_pCurrent is
    // cleared next, so nothing that runs while the question is open can reach the removed event.
    std::unique_ptr<CErrorMessage> definition(m_pCurrent);
    m_list1.RemoveAt(index);
    m_pCurrent = nullptr;
    m_nCurrent = -1;
    if (CListBox* list = EventList())
        list->DeleteString(static_cast<UINT>(index));
    if (IsDatabaseMode() && HasNumber(*definition))
    {
        if (AfxMessageBox(IDS_ASK_KEEP_REMOVED, MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_list2.Add(MakePlaceholder(*definition));
        else
            m_list2.Add(definition.release());
    }
    // Deletes the event if it was not moved to m_list2; after release() there is nothing left to
    // delete.
    definition.reset();
    const int count = static_cast<int>(m_list1.GetSize());
    // The event that moved up is selected, or the new last one: deleting index 2 of three selects
    // 1. Deleting the only event gives -1 and the empty display.
    Select(index < count ? index : count - 1);
}

void CEventSettingDlg::OnChooseVariable()
{
    if (!m_pCurrent)
    {
        Message(IDS_EVENT_NONE_SELECTED);
        return;
    }
    // What was typed is kept before the controls are shown again.
    Store();
    // The chooser opens on the resolved variable's name, or on the stored name if no such variable
    // was found.
    const CString current =
        m_pVariable ? CString(m_pVariable->GetNameText()) : Text(*m_pCurrent, CErrorMessage::kTextName);
    CPMaker* variable = ChooseVariable(current);
    if (!variable || !m_pCurrent)
        return;
    m_pCurrent->SetText(CErrorMessage::kTextName, variable->GetNameText());
    // The new variable may have another value type, so Show must resolve again and convert the
    // limits to it.
    m_bResolved = FALSE;
    Show();
}

void CEventSettingDlg::OnBrowseProgram()
{
    if (!m_pCurrent)
        return;
    CString title;
    CString filter;
    title.LoadString(IDS_EVENT_PROGRAM_TITLE);
    filter.LoadString(IDS_EVENT_PROGRAM_FILTER);
    CString program;
    GetDlgItemText(IDC_EVENT_PROGRAM, program);
    // No default extension: programs here have none, and one would be added to the name chosen.
    CFileDialog dialog(TRUE, nullptr, program, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
    // The dialog structure keeps only a pointer to the title text, so title must live until
    // DoModal returns.
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return;
    CErrorMessage& d = *m_pCurrent;
    d.SetText(CErrorMessage::kTextProgram, dialog.GetPathName());
    d.m_extra |= CErrorMessage::kExtraRunProgram;
    // The controls are written directly here, so m_quiet holds back their notifications as it does
    // in Show.
    m_quiet = true;
    SetDlgItemText(IDC_EVENT_PROGRAM, dialog.GetPathName());
    for (auto [id, bit] : {std::pair{IDC_EVENT_MINIMISED, CErrorMessage::kExtraMinimised},
                           std::pair{IDC_EVENT_MAXIMISED, CErrorMessage::kExtraMaximised},
                           std::pair{IDC_EVENT_ALSO_SHOW, CErrorMessage::kExtraAlsoShow}})
    {
        CheckDlgButton(id, (d.m_extra & bit) ? BST_CHECKED : BST_UNCHECKED);
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(TRUE);
    }
    d.m_flags = static_cast<BYTE>(d.m_flags & ~CErrorMessage::kFlagAcknowledge);
    CheckDlgButton(IDC_EVENT_ACKNOWLEDGE, BST_UNCHECKED);
    if (CWnd* control = GetDlgItem(IDC_EVENT_ACKNOWLEDGE))
        control->EnableWindow(FALSE);
    m_quiet = false;
}

// Serves both sound fields; editId says which. Only the field is changed, and the next Store takes
// the path into the definition. Cancelling leaves the field as it was.
void CEventSettingDlg::OnBrowseSound(int editId)
{
    CString title;
    CString filter;
    title.LoadString(IDS_SOUND_OPEN_TITLE);
    filter.LoadString(IDS_SOUND_FILTER);
    CString sound;
    GetDlgItemText(editId, sound);
    CFileDialog dialog(TRUE, "wav", sound, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() == IDOK)
        SetDlgItemText(editId, dialog.GetPathName());
}

void CEventSettingDlg::OnImport()
{
    // The edits are saved even though an import may replace them: after a cancelled or failed
    // exchange the definitions go on being used.
    Store();
    EventSettingLink& link = *CSeam<EventSettingLink>::Get();
    if (!link.IsExchangeAvailable())
    {
        Message(IDS_STATION_IMPORT_FAILED, MB_OK | MB_ICONSTOP);
        return;
    }
    if (link.ShowExchangeDialog(FALSE, this) != IDOK)
        return;
    // The list is replaced only by a whole import: a failure keeps the definitions.
    CObArray read;
    CString error;
    const BOOL imported = link.ImportEvents(read, error);
    // The exchange is closed after success and failure alike, and before a message box waits for
    // the user.
    link.CloseExchange();
    if (imported)
    {
        // m_pCurrent points into the list about to be freed. It must be null before the message
        // box below, so that a notification arriving meanwhile does not store into a deleted
        // event.
        m_pCurrent = nullptr;
        FreeList(m_list1);
        m_list1.Append(read);
        // m_list1 now owns the imported objects, so read gives up its pointers without deleting
        // them.
        read.RemoveAll();
        CString ok;
        ok.LoadString(IDS_EVENT_EXCHANGE_OK);
        AfxMessageBox(ok, MB_OK | MB_ICONINFORMATION);
    }
    else
    {
        // A failed import may have read some events already. They belong to this method and are
        // deleted here.
        FreeList(read);
        if (error.IsEmpty())
            Message(IDS_STATION_IMPORT_FAILED, MB_OK | MB_ICONSTOP);
        else
            AfxMessageBox(error, MB_OK | MB_ICONSTOP);
    }
    // Needed in both cases, to show the new events or to select the first of the old ones. m_list2
    // is not touched by an import.
    FillList(0);
}

void CEventSettingDlg::OnExport()
{
    // The export writes m_list1, so edits still in the controls have to be stored first. It sends
    // the dialog's working copies, including changes not yet confirmed with OK.
    Store();
    EventSettingLink& link = *CSeam<EventSettingLink>::Get();
    if (!link.IsExchangeAvailable())
    {
        Message(IDS_STATION_EXPORT_FAILED, MB_OK | MB_ICONSTOP);
        return;
    }
    if (link.ShowExchangeDialog(TRUE, this) != IDOK)
        return;
    // The numbers go out with a decimal point: the process's numeric locale stays "C".
    CString error;
    const BOOL exported = link.ExportEvents(m_list1, error);
    link.CloseExchange();
    if (exported)
    {
        CString ok;
        ok.LoadString(IDS_EVENT_EXCHANGE_OK);
        AfxMessageBox(ok, MB_OK | MB_ICONINFORMATION);
    }
    else if (error.IsEmpty())
        Message(IDS_STATION_EXPORT_FAILED, MB_OK | MB_ICONSTOP);
    else
        AfxMessageBox(error, MB_OK | MB_ICONSTOP);
}

void CEventSettingDlg::OnOK()
{
    // A database that keeps the events locked takes no changes, whatever pressed OK.
    if (m_databaseMode && !CSeam<EventSettingLink>::Get()->MayChangeEvents())
        return;
    Store();
    // The document's old objects are deleted and the working copies take their place. Append
    // passes only the pointers on, so the document owns the objects from then on.
    FreeList(m_documentEvents);
    FreeList(m_documentDeleted);
    m_documentEvents.Append(m_list1);
    m_documentDeleted.Append(m_list2);
    // Clearing the lists without deleting is what completes the handover. Otherwise the destructor
    // would free events that the document now uses.
    m_list1.RemoveAll();
    m_list2.RemoveAll();
    // The current event belongs to the document now, so a late notification while the dialog
    // closes must not write to it.
    m_pCurrent = nullptr;
    CDialog::OnOK();
}

void CEventSettingDlg::OnCancel()
{
    // Nothing has to be undone: the document's arrays were not changed, and the destructor frees
    // the copies.
    CDialog::OnCancel();
}
