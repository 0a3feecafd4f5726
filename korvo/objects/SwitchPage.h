// CSwitchPage: a button that opens another page of the project at run time. It names its
// target page; run start resolves the name to the page and a click makes the page view open
// it. No variables. Its face is the shared button face with one look, or a released and a
// pressed look.
#pragma once

#include "korvo/objects/detail/SwitchButton.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

class CSwitchPage : public CSwitchButton
{
    DECLARE_SERIAL(CSwitchPage)
public:
    static constexpr int kTypeId = 2023;
    static constexpr BYTE kStoredFlags = 0x07;

    // One grey look with a frame, no target.
    CSwitchPage();
    CSwitchPage(const CSwitchPage& other);
    CSwitchPage& operator=(const CSwitchPage&) = delete;

    // After the base fields: captions, font id (an inline font after an id 0xFFFF), target
    // name, design font height and width, (235 to 247: the bitmap file names), text colours,
    // face words, bitmap ids, flags without the pressed bit. Older layouts are read too.
    void Serialize(CArchive& ar) override;

    void CopyFrom(const CKisRect* other) override;
    // A copy without the resolved target page.
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;

    // ---- Own operations ----

    // The looks, flags, target name and font; not the resolved target page.
    void CopySettings(const CSwitchPage& other);

private:
    void LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont);
    void LoadLayout234(CArchive& ar, int version, CStringArray& bitmapNames, LOGFONT& inlineFont);
};
