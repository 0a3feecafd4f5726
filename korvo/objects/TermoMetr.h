// CTermoMetr (2014): a drawn thermometer whose coloured column shows the value of one process
// variable. A tube with a rounded cap, a neck and a round bulb; the scale's range and the
// colours come from its threshold colour table, whose range ends it keeps as floats: one
// colour by step or gradient, or bands coloured by the thresholds they lie between.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/Mezek.h"

class CPen;

class CTermoMetr : public CKisRect
{
    DECLARE_SERIAL(CTermoMetr)
public:
    static constexpr int kTypeId = 2014;
    // Flags.
    static constexpr BYTE kTransparent = 0x01;
    static constexpr BYTE kFrame = 0x02;

    // The drawing's points in screen coordinates; the drawing is 16 units wide and 160 high.
    struct Points
    {
        LONG tubeLeft = 0;
        LONG tubeRight = 0;
        LONG capTop = 0;
        LONG capBottom = 0;
        LONG capMiddle = 0;
        LONG tubeBottom = 0;
        LONG bulbLeft = 0;
        LONG bulbRight = 0;
        LONG bulbTop = 0;
        LONG bulbBottom = 0;
        LONG neckTop = 0;
        LONG neckBottom = 0;
        LONG neckBottomLeft = 0;
        LONG neckBottomRight = 0;
    };

    // 16 x 160, range 0 to 100 as floats.
    CTermoMetr();
    CTermoMetr(const CTermoMetr& other);
    ~CTermoMetr() override;

    // After the base fields: the variable's name (from version 251), the background colour
    // with the flags in the top byte, the colour table (an archived table before version 246).
    // A damaged record is an archive error and the thermometer keeps what it had.
    void Serialize(CArchive& ar) override;
    // One variable, whatever slot is asked.
    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    CArgLFBase* GetMainVar(POINT point) override;
    BOOL BlinksOnChange() override;
    int GetValueState() override;
    // Every field but the bound variable, then the base fields.
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    // A copy that is not bound.
    CKisRect* Clone() const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override;
    // The variable's value as a float: 1 when it differs (bit for bit) from the shown value,
    // which takes it. Unbound: 0.
    BOOL Refresh() override;

    void CopySettings(const CTermoMetr& other);
    float GetMin() const { return m_table.GetLow(kValueFloat); }
    float GetMax() const { return m_table.GetHigh(kValueFloat); }
    // The column's top for a value: the minimum at the tube's bottom, the maximum at the cap's
    // middle. A value or range that is no finite number gives the tube's bottom (no column).
    LONG ColumnTop(double value) const;

    COLORREF m_crBackground = 0xFFFFFF;
    float m_fValue = 0.0f;
    CMezek m_table;
    float m_fValuePerUnit = 1.0f;
    float m_fUnitX = 0;
    float m_fUnitY = 0;
    Points m_points;
    BYTE m_nFlags = kFrame;
    CString m_strVarName;
    CArgLFBase* m_pVar = nullptr;

private:
    void DrawBulbAndNeck(CDC* dc, const POINT& at, COLORREF colour, CPen* black);
};
