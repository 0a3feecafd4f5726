// CArgSet: the concrete argument set, an ordered array of argument pointers. A name finds
// the argument with the lowest index of that exact name; large sets answer through an index
// from names to their lowest index, built on the first lookup and kept up to date by
// AddArg. Argument names must not change while the argument is in a set.
#pragma once

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ArgSetBase.h"

#include <memory>

class CArgSet : public CArgSetBase
{
    DECLARE_DYNCREATE(CArgSet)
public:
    using CArgSetBase::AddArg;
    using CArgSetBase::DelArg;

    CArgSet();
    // Destroys no argument: an owner that wants them destroyed calls DeleteAll first.
    ~CArgSet() override;

    LONG GetCount() override;
    void AddArg(CArgBase* arg) override;
    // Removes the argument at `index` and destroys it (whatever the delete-members flag
    // says) unless it is in the set at another index too; a null element is left in place.
    void DelArg(LONG index) override;
    int DeleteMembers() override;
    // Destroys the arguments (each once) when the delete-members flag is set; always
    // empties the set.
    void DeleteAll() override;
    CArgBase* GetArg(const char* name) override;
    CArgBase* GetArg(LONG index) override;
    LONG GetIdx(const char* name) override;
    LONG GetIdx(CArgBase* arg) override;
    const char* GetName(LONG index) override;
    const char* GetName(CArgBase* arg) override;
    using CArgSetBase::GetName;

    // Appends every argument of `other`; the two sets then share them.
    void Add(CArgSetBase* other);
    void SetDeleteMembers(int deleteMembers) { m_bDeleteMembers = deleteMembers; }
    // The set grows by `count` places at a time from now on: a set filled one argument at a
    // time otherwise grows in small steps, copying itself each time.
    void SetGrowth(int count);

protected:
    CArgArray m_args;
    int m_bDeleteMembers = 0;

private:
    struct NameIndex;
    // Built lazily; dropped whenever elements move.
    std::unique_ptr<NameIndex> m_pIndex;
    NameIndex& Index();
    void DropIndex();
};
