// Archiving settings and their stored records.
#include "korvo/model/PMArchSimple.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// Gives the archiving settings their copying and their stored form. The copy constructors name
// what they take over one by one, so a member they do not name starts at its default. Clone is
// virtual and uses them, so complex settings held through a simple pointer are copied whole. A new
// setting has to go into the copy constructor and into both branches of Serialize, at the same
// place in each.
IMPLEMENT_SERIAL(CPMArchSimple, CObject, 0)
IMPLEMENT_SERIAL(CPMArchComplex, CPMArchSimple, 0)

CPMArchSimple::CPMArchSimple(const CPMArchSimple& other)
    : CObject(), Interval(other.Interval), ArchTableNum(other.ArchTableNum), DeadBandArch(other.DeadBandArch)
{}

BOOL CPMArchSimple::IsSimple() const
{
    return TRUE;
}

CPMArchSimple* CPMArchSimple::Clone() const
{
    return new CPMArchSimple(*this);
}

void CPMArchSimple::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << Interval << ArchTableNum << DeadBandArch.bits;
    else
        ar >> Interval >> ArchTableNum >> DeadBandArch.bits;
}

CPMArchComplex::CPMArchComplex(const CPMArchComplex& other)
    : CPMArchSimple(other), ArchPeriod(other.ArchPeriod), ActivInterval(other.ActivInterval),
      MasterPmName(other.MasterPmName), MinRange(other.MinRange), MaxRange(other.MaxRange),
      ArchCheckTime(other.ArchCheckTime), ArchCheckQuant(other.ArchCheckQuant),
      m_trafficIncrement(other.m_trafficIncrement)
{}

CPMArchComplex::CPMArchComplex(const CPMArchSimple& simple) : CPMArchSimple(simple) {}

BOOL CPMArchComplex::IsSimple() const
{
    return FALSE;
}

CPMArchSimple* CPMArchComplex::Clone() const
{
    return new CPMArchComplex(*this);
}

void CPMArchComplex::Serialize(CArchive& ar)
{
    // DeadBandArch is stored in the simple record alone, so this call has to stay, and to stay
    // first in both directions.
    CPMArchSimple::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << Interval << MasterPmName << MinRange.bits << MaxRange.bits << ArchPeriod << ActivInterval
           << ArchCheckTime << ArchCheckQuant << ArchTableNum;
    }
    else
    {
        ar >> Interval >> MasterPmName;
        RequireStoredText(ar, MasterPmName);
        ar >> MinRange.bits >> MaxRange.bits >> ArchPeriod >> ActivInterval >> ArchCheckTime >>
            ArchCheckQuant >> ArchTableNum;
    }
}
