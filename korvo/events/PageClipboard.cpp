// The clipboard form of whole pages.
#include "korvo/events/PageClipboard.h"

#include "korvo/objects/FontBitmapSlots.h"
#include "korvo/objects/ItemRecord.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"

// Turns an array of pages into archive data and back, with the loader reading in the order in
// which the store function writes. The loader checks the two leading words before it reads any
// object, and adds to the caller's array only after everything has been read.
static_assert(kPageClipboardVersion == kProjectFileVersion, "pages are written in the project file's layout");

void StorePageClipboard(CArchive& ar, const CObArray& pages)
{
    ar << kPageClipboardVersion << kPageClipboardMarker;
    StoreFontBitmapSlots(ar);
    ar.WriteObject(&pages);
}

PageClipboardRead LoadPageClipboard(CArchive& ar, CObArray& pages)
{
    CObArray* read = nullptr;
    try
    {
        WORD version = 0;
        ar >> version;
        if (version > kPageClipboardVersion)
            return PageClipboardRead::kNewerVersion;
        // The pages' own readers consult the version they were written in.
        CProjectFileVersionScope scope(version);
        WORD marker = 0;
        ar >> marker;
        if (marker != kPageClipboardMarker)
            return PageClipboardRead::kOtherMarker;
        LoadFontBitmapSlots(ar, version, TRUE);
        read = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COnePage), FALSE);
    }
    catch (const CException&)
    {
        // The caller's array is still untouched here, because pages are added to it only after the
        // try block.
        return PageClipboardRead::kDamaged;
    }
    for (int i = 0; i < read->GetSize(); ++i)
        pages.Add(read->GetAt(i));
    // The pages now belong to the caller's array. The pointers are dropped from this one before it
    // is deleted, so that each page keeps a single owner.
    read->RemoveAll();
    delete read;
    return PageClipboardRead::kRead;
}
