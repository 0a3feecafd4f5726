// The standard enumerators of objects, wide strings and identifiers. Next hands out elements
// that the caller owns: a reference on each object, task-allocator copies of the strings.
#pragma once

#include "platform/com/ComTypes.h"

// Declares three enumerators with the same four calls, differing in the element that Next fills
// in. A caller loops on Next, reading from `fetched` how many elements arrived, and can jump ahead
// with Skip, start over with Reset or take a second cursor with Clone.
inline constexpr IID IID_IEnumUnknown{0x00000100, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumString{0x00000101, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumGUID{0x0002E000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IEnumUnknown : public IUnknown
{
public:
    virtual HRESULT Next(ULONG count, IUnknown** elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown** enumerator) = 0;

protected:
    ~IEnumUnknown() = default;
};
using LPENUMUNKNOWN = IEnumUnknown*;

class IEnumString : public IUnknown
{
public:
    virtual HRESULT Next(ULONG count, LPOLESTR* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumString** enumerator) = 0;

protected:
    ~IEnumString() = default;
};
using LPENUMSTRING = IEnumString*;

class IEnumGUID : public IUnknown
{
public:
    // Elements are plain values written into the caller's array, so unlike strings and objects
    // they need no release.
    virtual HRESULT Next(ULONG count, GUID* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumGUID** enumerator) = 0;

protected:
    ~IEnumGUID() = default;
};
using IEnumCLSID = IEnumGUID;
using IEnumCATID = IEnumGUID;
// Class and category enumerators are IEnumGUID under other names, so one QueryInterface answer
// serves all three identifiers.
inline constexpr IID IID_IEnumCLSID = IID_IEnumGUID;
inline constexpr IID IID_IEnumCATID = IID_IEnumGUID;
