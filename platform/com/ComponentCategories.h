// Component categories: which classes implement which categories, kept in the registry
// (HKEY_CLASSES_ROOT\Component Categories\{CATID} with its description under the locale
// "409"; CLSID\{...}\Implemented Categories\{CATID} and Required Categories\{CATID} per
// class). The standard category manager (CLSID_StdComponentCategoriesMgr) is made in process
// by CoCreateInstance and answers ICatRegister and ICatInformation.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Enumerators.h"

inline constexpr CLSID CLSID_StdComponentCategoriesMgr{
    0x0002E005, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ICatRegister{0x0002E012, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ICatInformation{0x0002E013, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumCATEGORYINFO{0x0002E011, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct CATEGORYINFO
{
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};

class IEnumCATEGORYINFO : public IUnknown
{
public:
    virtual HRESULT Next(ULONG count, CATEGORYINFO* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumCATEGORYINFO** enumerator) = 0;

protected:
    ~IEnumCATEGORYINFO() = default;
};

class ICatRegister : public IUnknown
{
public:
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* categories) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID* categories) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;

protected:
    ~ICatRegister() = default;
};

class ICatInformation : public IUnknown
{
public:
    // Listing all categories is not offered (E_NOTIMPL).
    virtual HRESULT EnumCategories(LCID locale, IEnumCATEGORYINFO** categories) = 0;
    virtual HRESULT GetCategoryDesc(REFCATID catid, LCID locale, LPWSTR* description) = 0;
    // Classes that implement one of the implemented categories (count (ULONG)-1: any class)
    // and require none outside the required list (count (ULONG)-1: whatever they require).
    virtual HRESULT EnumClassesOfCategories(ULONG implementedCount, const CATID* implemented,
                                            ULONG requiredCount, const CATID* required,
                                            IEnumGUID** classes) = 0;
    virtual HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const CATID* implemented,
                                        ULONG requiredCount, const CATID* required) = 0;
    virtual HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumGUID** categories) = 0;
    virtual HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumGUID** categories) = 0;

protected:
    ~ICatInformation() = default;
};

// ---- For the layer itself ----
// The class object of the standard category manager.
HRESULT GetCategoryManagerClassObject(REFIID iid, void** object);
