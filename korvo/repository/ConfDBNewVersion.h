// CConfDBNewVersion: the comment of a new version of the project in the project database. OK
// writes it into the gateway, which the document's save then stores the version with.
#pragma once

#include "platform/ui/Dialog.h"

class CConfDatabase;

class CConfDBNewVersion : public CDialog
{
public:
    CConfDBNewVersion(CConfDatabase* db, CWnd* parent);

    static constexpr int kCommentLimit = 255;

protected:
    BOOL OnInitDialog() override;
    // Enables OK when the comment is typed in.
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnTextChanged();
    DECLARE_MESSAGE_MAP()

private:
    CConfDatabase* m_pDatabase;
};
