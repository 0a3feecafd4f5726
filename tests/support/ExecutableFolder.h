// A program folder of the test's choosing for a scope: GetExecutableFolder answers it, so that
// what the program looks for beside itself (the programs a launcher starts, language and
// resource libraries) is looked for there. The running program's own folder comes back at the
// end of the scope.
#pragma once

#include "platform/base/Path.h"

#include <utility>

namespace korvo::test
{
class CScopedExecutableFolder final : public ExecutableLocation
{
public:
    // The folder in the system's form.
    explicit CScopedExecutableFolder(CString winFolder) : m_folder(std::move(winFolder)), m_installed(this) {}
    CString Folder() const override { return m_folder; }

private:
    CString m_folder;
    CSeam<ExecutableLocation>::CScoped m_installed;
};
} // namespace korvo::test
