// CSystemSettingsSettings: the station sheet's settings that the project's work-list file
// keeps: the placements of the sheet and of the browse dialog, the path of the tree node last
// selected and the display switches. One process-wide instance; the document resets it when a
// project is created or closed.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CSystemSettingsSettings : public CObject
{
    DECLARE_DYNAMIC(CSystemSettingsSettings)
public:
    // Switch byte: bit 0 sort stations by system kind, bit 1 sort variables by address, bits 2
    // to 5 the index of the sheet's active page.
    static constexpr BYTE kSortStationsByKind = 0x01;
    static constexpr BYTE kSortVariablesByAddress = 0x02;
    static constexpr int kPageShift = 2;
    static constexpr BYTE kPageMask = 0x3C;

    CSystemSettingsSettings() = default;

    // Both rectangles 0, empty path, switches 0.
    void SetDefaults();

    // Sheet rectangle, browse dialog rectangle (16 bytes each: left, top, right, bottom), the
    // node path (string), the switch byte. Reading consults the work-list file's version:
    // below 314 the defaults and nothing read, 314 without the switch byte (0).
    void Serialize(CArchive& ar) override;

    int GetActivePage() const { return (m_nSwitches & kPageMask) >> kPageShift; }

    RECT m_rcSheet = {0, 0, 0, 0};
    RECT m_rcBrowse = {0, 0, 0, 0};
    CString m_strPath; // station, block and variable names separated by "\"; empty: the root
    BYTE m_nSwitches = 0;
};

// The process-wide instance.
CSystemSettingsSettings& GetSystemSettingsSettings();
