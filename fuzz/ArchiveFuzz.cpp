// The object archive on arbitrary bytes: the input is a stream of one-byte operations, each
// followed by the data it reads (strings, counts, scalars, times, text lines, objects by class
// name with nested objects and back-references, the collections' stored forms). Every
// object the archive hands out is freed after the input, whatever was read.
#include "fuzz/FuzzSupport.h"

#include "platform/base/Array.h"
#include "platform/base/List.h"
#include "platform/base/Map.h"
#include "platform/base/Time.h"

#include <set>

namespace
{
// Every object the archive handed to the target, freed after each input. A node removes
// itself when the archive destroys it half-read, so a back-reference to it never frees twice.
std::set<CObject*> g_handedOut;

CObject* Track(CObject* object)
{
    if (object)
        g_handedOut.insert(object);
    return object;
}

void FreeHandedOut()
{
    while (!g_handedOut.empty())
    {
        CObject* object = *g_handedOut.begin();
        g_handedOut.erase(g_handedOut.begin());
        delete object;
    }
}

// The classes a stored object may be asked for. The collections of objects are left out:
// they do not own their elements, so a half-read one leaves nothing that could free them.
const CRuntimeClass* RequestedClass(BYTE selector);

// An object with a versionable schema that nests further objects of any asked-for class.
class CFuzzNode : public CObject
{
    DECLARE_SERIAL(CFuzzNode)
public:
    ~CFuzzNode() override { g_handedOut.erase(this); }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            return;
        m_schema = ar.GetObjectSchema();
        BYTE children = 0;
        ar >> m_name >> children;
        for (BYTE i = 0; i < children % 8; ++i)
        {
            BYTE selector = 0;
            ar >> selector;
            m_children.push_back(Track(ar.ReadObject(RequestedClass(selector))));
        }
    }

    UINT m_schema = 0;
    CString m_name;
    std::vector<CObject*> m_children; // not owned: every object read is in g_handedOut
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, VERSIONABLE_SCHEMA | 2)

const CRuntimeClass* RequestedClass(BYTE selector)
{
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CFuzzNode),   RUNTIME_CLASS(CStringArray), RUNTIME_CLASS(CByteArray),
        RUNTIME_CLASS(CWordArray),  RUNTIME_CLASS(CDWordArray),  RUNTIME_CLASS(CStringList),
        RUNTIME_CLASS(CMapStringToString),
    };
    return classes[selector % (sizeof classes / sizeof classes[0])];
}

void ReadOne(CArchive& ar, BYTE op)
{
    switch (op % 12)
    {
    case 0: {
        CString text;
        ar >> text;
        break;
    }
    case 1:
        (void)ar.ReadCount();
        break;
    case 2: {
        CTime time;
        CTimeSpan span;
        ar >> time >> span;
        break;
    }
    case 3: {
        BYTE selector = 0;
        ar >> selector;
        Track(ar.ReadObject(RequestedClass(selector)));
        break;
    }
    case 4: {
        CString line;
        (void)ar.ReadString(line);
        break;
    }
    case 5: {
        BYTE count = 0;
        ar >> count;
        BYTE buffer[256];
        (void)ar.Read(buffer, count);
        break;
    }
    case 6: {
        WORD w;
        LONG l;
        DWORD d;
        LONGLONG ll;
        float f;
        double g;
        ar >> w >> l >> d >> ll >> f >> g;
        break;
    }
    case 7: {
        CStringArray strings;
        strings.Serialize(ar);
        break;
    }
    case 8: {
        CDWordArray words;
        words.Serialize(ar);
        break;
    }
    case 9: {
        CStringList list;
        list.Serialize(ar);
        break;
    }
    case 10: {
        CMapStringToString map;
        map.Serialize(ar);
        break;
    }
    case 11: {
        CArray<double, double> values;
        values.Serialize(ar);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ArchiveInput input(data, size);
    CArchive& ar = input.Archive();
    try
    {
        for (int step = 0; step < 64 && ar.GetAvailable() > 0; ++step)
        {
            BYTE op = 0;
            ar >> op;
            ReadOne(ar, op);
        }
    }
    catch (const CException&)
    {
        // Damaged input ends the read; the archive has said why.
    }
    FreeHandedOut();
    return 0;
}
