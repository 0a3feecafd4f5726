// The process's table of registered class objects.
#include "platform/com/ClassObjects.h"

#include "platform/com/ComRuntime.h"
#include "platform/com/ComTransport.h"

#include <mutex>
#include <vector>

namespace
{
struct Registration
{
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
    DWORD context;
    DWORD apartment;
};

std::mutex g_mutex;
std::vector<Registration> g_registrations;
DWORD g_nextCookie = 1;

constexpr DWORD kAnnounced = CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Whether another registration still announces the class; with the mutex held.
bool StillAnnouncedLocked(REFCLSID clsid)
{
    for (const Registration& r : g_registrations)
    {
        if (r.clsid == clsid && (r.context & kAnnounced))
            return true;
    }
    return false;
}

void Withdraw(const std::vector<Registration>& revoked)
{
    auto runtime = korvo::com::Runtime::Current();
    for (const Registration& r : revoked)
    {
        bool withdraw = false;
        {
            std::lock_guard lock(g_mutex);
            withdraw = (r.context & kAnnounced) && !StillAnnouncedLocked(r.clsid);
        }
        if (withdraw && runtime)
            runtime->GetTransport().WithdrawClass(r.clsid);
        r.object->Release();
    }
}
} // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags, DWORD* cookie)
{
    if (!object || !cookie)
        return E_INVALIDARG;
    *cookie = 0;
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)) ||
        (flags & ~(REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)))
        return E_INVALIDARG;
    auto runtime = korvo::com::Runtime::Current();
    if (!runtime || !korvo::com::CurrentThreadInitialized())
        return CO_E_NOTINITIALIZED;
    object->AddRef();
    {
        std::lock_guard lock(g_mutex);
        *cookie = g_nextCookie++;
        g_registrations.push_back(
            Registration{*cookie, clsid, object, context, korvo::com::CurrentApartment()});
    }
    if (context & kAnnounced)
        runtime->GetTransport().PublishClass(clsid);
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    std::vector<Registration> revoked;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_registrations.begin(); it != g_registrations.end(); ++it)
        {
            if (it->cookie == cookie)
            {
                revoked.push_back(*it);
                g_registrations.erase(it);
                break;
            }
        }
    }
    if (revoked.empty())
        return CO_E_OBJNOTREG;
    Withdraw(revoked);
    return S_OK;
}

HRESULT FindRegisteredClassObject(REFCLSID clsid, DWORD contextMask, IUnknown** object, DWORD* apartment)
{
    std::lock_guard lock(g_mutex);
    for (const Registration& r : g_registrations)
    {
        if (r.clsid == clsid && (r.context & contextMask))
        {
            r.object->AddRef();
            *object = r.object;
            *apartment = r.apartment;
            return S_OK;
        }
    }
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
}

void RevokeClassObjectsOf(DWORD apartment)
{
    std::vector<Registration> revoked;
    {
        std::lock_guard lock(g_mutex);
        for (auto it = g_registrations.begin(); it != g_registrations.end();)
        {
            if (it->apartment == apartment)
            {
                revoked.push_back(*it);
                it = g_registrations.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    Withdraw(revoked);
}

void RevokeAllClassObjects()
{
    std::vector<Registration> revoked;
    {
        std::lock_guard lock(g_mutex);
        revoked.swap(g_registrations);
    }
    Withdraw(revoked);
}
