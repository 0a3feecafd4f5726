// The template switch: its looks, the press, its variable slots that follow the template's
// parameters, copies and the stored form. Run start resolves the target and sizes the slots;
// the page view builds and opens the instance.
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/SwitchTemplatePropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/ComboBox.h"

// Holds the settings of a button that opens template instances, and the slots its variables are
// joined to. m_varNames and m_vars run in parallel, one name and one pointer per slot, and the
// code here that changes the number of names brings the pointers to the same length. Settings pass
// between switches through CopySettings, which the copy constructor, CopyFrom and the reading of a
// record share. Pointers are not taken along, so a copied or freshly read switch has null slots
// until SetVar fills them.
IMPLEMENT_SERIAL_EXPLICIT(CSwitchTemplate, CKisRect, 0)

namespace
{
constexpr int kFirstTextsVersion = 308; // the texts for the template's text objects
} // namespace

CSwitchTemplate::CSwitchTemplate() : CSwitchButton(kDefaultFlags)
{
    m_varNames.Add(CString());
    m_vars.assign(1, nullptr);
}

CSwitchTemplate::CSwitchTemplate(const CSwitchTemplate& other) : CSwitchButton(other), CTemplateSwitchLists()
{
    CopySettings(other);
    m_vars.assign(static_cast<size_t>(m_varNames.GetSize()), nullptr);
}

void CSwitchTemplate::CopySettings(const CSwitchTemplate& other)
{
    if (&other == this)
        return;
    CopyFaceSettings(other);
    m_texts.Copy(other.m_texts);
    m_targetName = other.m_targetName;
    m_windowTitle = other.m_windowTitle;
    m_varNames.Copy(other.m_varNames);
    // The pointers of the slots that remain are kept and new slots start null: going from 3 slots
    // to 5 keeps 3 pointers and adds 2 nulls, going to 2 drops the third. The copy constructor and
    // Serialize clear them all afterwards.
    m_vars.resize(static_cast<size_t>(m_varNames.GetSize()), nullptr);
}

// ---- Stored form ----

void CSwitchTemplate::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The reading half below takes the fields in this same order, so a field added here needs
        // its counterpart there and a version check for older files.
        m_varNames.Serialize(ar);
        m_captions.Serialize(ar);
        m_texts.Serialize(ar);
        ar << StoredSlotNumber(m_nFont) << m_targetName << m_windowTitle << m_nFontHeight << m_nFontWidth;
        m_textColors.Serialize(ar);
        m_faceWords.Serialize(ar);
        m_bitmaps.Serialize(ar);
        ar << static_cast<BYTE>(m_nFlags & ~kPressed);
        return;
    }
    // Read into a new switch first, so that a damaged record leaves this one as the base part
    // made it.
    CSwitchTemplate read;
    read.m_varNames.Serialize(ar);
    read.m_captions.Serialize(ar);
    // A file of version 307 goes from the captions straight to the font. Reading texts there would
    // eat the font's bytes, so the list stays empty instead.
    if (GetProjectFileVersion() >= kFirstTextsVersion)
        read.m_texts.Serialize(ar);
    ar >> read.m_nFont >> read.m_targetName >> read.m_windowTitle >> read.m_nFontHeight >> read.m_nFontWidth;
    read.m_textColors.Serialize(ar);
    read.m_faceWords.Serialize(ar);
    read.m_bitmaps.Serialize(ar);
    ar >> read.m_nFlags;

    // The four look arrays share one length, 1 or 2; the enable slot is always there.
    const int looks = read.m_textColors.GetSize();
    // A look's number indexes all four arrays, so two text colours with one caption would leave
    // look 1 without its caption; such a record is refused before anything is copied.
    if ((looks != 1 && looks != 2) || read.m_captions.GetSize() != looks ||
        read.m_faceWords.GetSize() != looks || read.m_bitmaps.GetSize() != looks ||
        read.m_varNames.GetSize() < 1)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredText(ar, read.m_targetName);
    RequireStoredText(ar, read.m_windowTitle);
    RequireStoredTexts(ar, read.m_captions);
    RequireStoredTexts(ar, read.m_texts);
    RequireStoredTexts(ar, read.m_varNames);
    read.m_nFlags &= static_cast<BYTE>(~kPressed);
    CopySettings(read);
    // CopySettings keeps the pointers of slots that remain, but the names just read may stand for
    // other variables, so every slot is emptied.
    m_vars.assign(static_cast<size_t>(m_varNames.GetSize()), nullptr);
}

// ---- Variable slots ----

const char* CSwitchTemplate::GetVarName(int index)
{
    return index >= 0 && index < m_varNames.GetSize() ? m_varNames.GetAt(index).GetString() : nullptr;
}

CArgLFBase* CSwitchTemplate::GetVar(int index)
{
    return index >= 0 && static_cast<size_t>(index) < m_vars.size() ? m_vars[static_cast<size_t>(index)]
                                                                    : nullptr;
}

void CSwitchTemplate::SetVar(int index, CArgLFBase* variable)
{
    if (index >= 0 && static_cast<size_t>(index) < m_vars.size())
        m_vars[static_cast<size_t>(index)] = variable;
}

void CSwitchTemplate::SetVarName(int index, const char* name)
{
    if (index >= 0 && index < m_varNames.GetSize())
        m_varNames.SetAt(index, name ? name : "");
}

int CSwitchTemplate::GetVarCount()
{
    return m_varNames.GetSize();
}

int CSwitchTemplate::GetMainVarIndex(POINT)
{
    return m_varNames.GetSize() > 1 ? 1 : -1;
}

CArgLFBase* CSwitchTemplate::GetMainVar(POINT)
{
    return m_varNames.GetSize() > 1 ? GetVar(1) : nullptr;
}

int CSwitchTemplate::HasEnableVar()
{
    return 1;
}

void CSwitchTemplate::FillVarNames(CComboBox* combo)
{
    CStringArray params;
    // The lookup comes before the first AddString, so a missing target leaves the box without even
    // the enable line.
    if (!combo || m_targetName.IsEmpty() || !GetDocTemplateParamNames(m_targetName.GetString(), params))
        return;
    CString enableText;
    CString variableText;
    enableText.LoadString(IDS_ENABLE_VARIABLE);
    variableText.LoadString(IDS_VARIABLE_NUMBERED);
    combo->AddString(enableText);
    // Slots the template no longer names (it lost parameters since the switch was sized) show
    // the numbered line, so that they can still be seen and cleared.
    for (int k = 1; k < m_varNames.GetSize(); ++k)
    {
        // The line's position is the slot's number. With 4 slots and the parameters A and B, slots
        // 1 and 2 show A and B, and slot 3 shows the numbered text with 2, its parameter index.
        // Parameters beyond the last slot get no line.
        if (k - 1 < params.GetSize())
        {
            combo->AddString(params.GetAt(k - 1));
            continue;
        }
        CString line;
        line.Format("%s %d", variableText.GetString(), k - 1);
        combo->AddString(line);
    }
}

void CSwitchTemplate::ResizeParameterLists(int size)
{
    if (size < 1)
        size = 1;
    // Names and pointers are resized together, since GetVarName and GetVar check their index
    // against separate lists. Slots below the new size keep their contents.
    m_varNames.SetSize(size);
    m_vars.resize(static_cast<size_t>(size), nullptr);
}

const char* CSwitchTemplate::GetTemplateText(int index) const
{
    return index >= 0 && index < m_texts.GetSize() ? m_texts.GetAt(index).GetString() : "";
}

const char* CSwitchTemplate::GetTitleText() const
{
    if (m_nFlags & kTitleFromCaption)
        return m_captions.GetSize() > 0 ? m_captions.GetAt(0).GetString() : "";
    return m_windowTitle.GetString();
}

// ---- Copies ----

void CSwitchTemplate::CopyFrom(const CKisRect* other)
{
    if (const auto* button = dynamic_cast<const CSwitchTemplate*>(other))
        CopySettings(*button);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CSwitchTemplate::Clone() const
{
    return new CSwitchTemplate(*this);
}

// ---- Operator input ----

BOOL CSwitchTemplate::IsTemplateSwitch()
{
    return TRUE;
}

void CSwitchTemplate::ResetRuntimeState(COnePage*)
{
    m_bInstanceOpen = 0;
}

BOOL CSwitchTemplate::IsEnabled()
{
    return IsEnabledBy(GetVar(0));
}

int CSwitchTemplate::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CSwitchTemplatePropDlg>(*this, parent, mode);
}

int CSwitchTemplate::GetTypeId() const
{
    return kTypeId;
}
