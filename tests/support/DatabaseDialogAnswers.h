// The configuration database's dialogs as a test answers them: each with a function of the
// test, or, without one, the program's own dialog.
#pragma once

#include "korvo/project/ProjectDocumentLinks.h"

#include <functional>

namespace korvo::test
{
class DatabaseDialogAnswers : public ProjectDatabaseDialogs
{
public:
    using Answer = std::function<int(CConfDatabase&)>;
    Answer chooseVersion;
    Answer newVersion;
    Answer newProject;

    int ChooseVersion(CConfDatabase& gateway) override
    {
        return chooseVersion ? chooseVersion(gateway) : ProjectDatabaseDialogs::ChooseVersion(gateway);
    }
    int AskNewVersion(CConfDatabase& gateway) override
    {
        return newVersion ? newVersion(gateway) : ProjectDatabaseDialogs::AskNewVersion(gateway);
    }
    int AskNewProject(CConfDatabase& gateway) override
    {
        return newProject ? newProject(gateway) : ProjectDatabaseDialogs::AskNewProject(gateway);
    }
};
} // namespace korvo::test
