// CConfDBNewProject: the name and the comments of a new project in the project database, and
// whether its objects keep their identifiers. OK writes them into the gateway, which the
// document's save then creates the project with.
#pragma once

#include "platform/ui/Dialog.h"

class CConfDatabase;

class CConfDBNewProject : public CDialog
{
public:
    CConfDBNewProject(CConfDatabase* db, CWnd* parent);

    static constexpr int kNameLimit = 32;
    static constexpr int kCommentLimit = 255;

protected:
    BOOL OnInitDialog() override;
    // Enables OK when the three texts are typed in, and clears the keep-identifiers box: the
    // box is the last thing chosen.
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnTextChanged();
    DECLARE_MESSAGE_MAP()

private:
    CConfDatabase* m_pDatabase;
};
