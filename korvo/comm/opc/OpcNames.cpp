/*
 * Walks the top-level keys of HKEY_CLASSES_ROOT, local or connected remotely, and takes each as a
 * possible ProgID. The marks of a server are gathered first, its CLSID then leads to the category
 * subkeys, and each match appends a new object to the matching list. The registry hold spans the
 * whole scan and is dropped only around message pumping, where the user can cancel. The small
 * helpers keep opening and reading to one success test each.
 */
#include "korvo/comm/opc/OpcNames.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/SystemServices.h"
#include "korvo/util/Yield.h"

#include "lang/Resource.h"

#include "platform/base/Array.h"
#include "platform/base/Registry.h"
#include "platform/base/RegistryHold.h"

#include <optional>
#include <strings.h>

namespace
{
constexpr char kDa10Category[] = "{63D5F430-CFE4-11d1-B2C8-0060083BA1FB}";
constexpr char kDa20Category[] = "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}";
// Key names and read texts as the registry walk has always taken them.
constexpr DWORD kNameBuffer = 256;
constexpr DWORD kTextBuffer = 255;

// On success the caller owns the key and must close it; the walk reuses one variable for several
// keys, so each is closed before the next open.
bool OpenRead(HKEY parent, const CString& path, HKEY& key)
{
    return RegOpenKeyEx(parent, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
}

// The default value, when it is a text of at most 255 bytes with its zero.
bool ReadDefault(HKEY key, CString& text)
{
    return RegQueryString(key, nullptr, text, kTextBuffer) == ERROR_SUCCESS;
}

// The fallback keeps the message readable when the language resource lacks the string.
CString LoadText(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}
} // namespace

// The result counts list entries, not distinct servers: a ProgID that lands in both da10 and da20
// adds 2. Nothing here frees the objects added.
int FindOpcServers(const char* computer, CObArray* byOpcKey, CObArray* da10, CObArray* da20, CYield* progress,
                   CString* unreached)
{
    HKEY classes = HKEY_CLASSES_ROOT;
    HKEY remote = nullptr;
    const bool isRemote = computer && *computer;
    if (isRemote)
    {
        // Shown before connecting, since the connection attempt can block for a while.
        if (progress)
            progress->SetText(LoadText(IDS_BROWSE_REMOTE_SCAN, "Searching the computer's registry..."));
        const LONG code = RegConnectRegistry(computer, HKEY_CLASSES_ROOT, &remote);
        if (code != ERROR_SUCCESS || !remote)
        {
            if (CLogErrorArray* log = GetProgramLog())
            {
                CString line;
                line.Format("OPC servers of %s: its registry cannot be reached (%ld)", computer,
                            static_cast<long>(code));
                log->AddError(line);
            }
            // Zero alone cannot tell an unreachable computer from one without servers; this text
            // can. It is left untouched on the other paths.
            if (unreached)
            {
                CString reason;
                AppendSystemErrorText(static_cast<DWORD>(code), reason);
                unreached->Format(
                    LoadText(IDS_BROWSE_REMOTE_UNREACHED,
                             "The OPC servers of %s are not listed: the registry of that computer "
                             "is not reached from here (%s)"),
                    computer, reason.GetString());
            }
            return 0;
        }
        classes = remote;
    }
    // Progress is refreshed more often for a remote registry, where each key costs a network round
    // trip.
    const int period = isRemote ? 10 : 50;
    const bool categoriesWanted = da10 || da20;
    int keysSeen = 0;
    int found = 0;
    int reported = 0;
    CString lastServer;
    // The scan makes several calls per class; the hive's lock is taken once for all of them
    // and let go only while messages are pumped.
    std::optional<CRegistryHold> hold(std::in_place, classes);
    for (DWORD index = 0;; ++index)
    {
        char name[kNameBuffer] = {};
        DWORD size = kNameBuffer;
        if (RegEnumKeyEx(classes, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const CString progId(name);
        HKEY key = nullptr;
        bool hasOpcKey = false;
        if (byOpcKey && OpenRead(classes, progId + "\\OPC", key))
        {
            hasOpcKey = true;
            RegCloseKey(key);
        }
        CString clsid;
        bool clsidRead = false;
        // The CLSID is read only if some list could still use it, which spares an open for each
        // unrelated class key.
        if (categoriesWanted || hasOpcKey)
        {
            if (OpenRead(classes, progId + "\\CLSID", key))
            {
                clsidRead = ReadDefault(key, clsid);
                RegCloseKey(key);
            }
        }
        // Without a readable CLSID the class goes into no list, even if it has the OPC subkey.
        if (clsidRead)
        {
            CString description;
            // The description is read on the first match only, as few classes are servers. An
            // empty one is tried again for the next list.
            auto take = [&](CObArray* list) {
                if (description.IsEmpty() && OpenRead(classes, progId, key))
                {
                    if (!ReadDefault(key, description))
                        description.Empty();
                    RegCloseKey(key);
                }
                list->Add(new COpcNames(progId, clsid, description));
                ++found;
                lastServer = progId;
            };
            HKEY categories = nullptr;
            const bool categoriesOpen =
                categoriesWanted &&
                OpenRead(classes, "CLSID\\" + clsid + "\\Implemented Categories", categories);
            if (categoriesOpen)
            {
                for (DWORD sub = 0;; ++sub)
                {
                    char category[kNameBuffer] = {};
                    DWORD categorySize = kNameBuffer;
                    if (RegEnumKeyEx(categories, sub, category, &categorySize, nullptr, nullptr, nullptr,
                                     nullptr) != ERROR_SUCCESS)
                        break;
                    // Compared without case, because registry GUIDs are written in either case, as
                    // the two constants themselves show.
                    if (da10 && strcasecmp(category, kDa10Category) == 0)
                        take(da10);
                    else if (da20 && strcasecmp(category, kDa20Category) == 0)
                        take(da20);
                }
                RegCloseKey(categories);
            }
            if (hasOpcKey)
                take(byOpcKey);
        }
        ++keysSeen;
        // Locally the text changes at keys 50, 100 and so on, and also at key 73 if that one added
        // an entry.
        if (progress && (keysSeen % period == 0 || found != reported))
        {
            reported = found;
            CString text;
            text.Format("Prog IDs: %d, OPC Servers: %d\n%s", keysSeen, found, lastServer.GetString());
            progress->SetText(text);
            hold.reset();
            progress->PumpMessages();
            // A cancel leaves the loop with the hold already released; the entries found so far
            // stay in the lists.
            if (!progress->m_open)
                break;
            hold.emplace(classes);
        }
    }
    // Only the connected key is closed; the predefined local root was not opened here.
    if (remote)
        RegCloseKey(remote);
    return found;
}
