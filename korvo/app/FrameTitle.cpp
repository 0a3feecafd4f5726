// The main window's title.
#include "korvo/app/FrameTitle.h"

namespace
{
// " DSN=..." up to the next ";" of the connect string, empty without the key.
CString ConnectPart(const CString& connect, const char* key)
{
    const int start = connect.Find(key);
    if (start < 0)
        return CString();
    // The search for ";" starts at the key, which skips the separators of earlier parts:
    // "DSN=a;UID=b;" with the key "UID=" gives " UID=b".
    const int end = connect.Find(';', start);
    return " " + (end < 0 ? connect.Mid(start) : connect.Mid(start, end - start));
}
} // namespace

CString ComposeFrameTitle(const FrameTitleParts& parts)
{
    CString versionText;
    CString bindingText;
    if (parts.bound)
    {
        versionText.Format("(ver. %d)", static_cast<int>(parts.version));
        bindingText = "(" + parts.databaseText;
        if (parts.connect.Find("DSN=") >= 0)
        {
            bindingText += ConnectPart(parts.connect, "DSN=");
            bindingText += ConnectPart(parts.connect, "UID=");
        }
        static constexpr struct
        {
            BYTE bit;
            char letter;
        } kLocks[] = {{0x01, 'T'}, {0x02, 'E'}, {0x04, 'M'}, {0x08, 'S'}, {0x10, 'G'}};
        CString letters;
        // The letters come out in table order, and bits without an entry add nothing: locks 0x05
        // gives "TM".
        for (const auto& lock : kLocks)
            if (parts.locks & lock.bit)
                letters += lock.letter;
        if (!letters.IsEmpty())
            bindingText += " " + letters;
        bindingText += ")";
    }
    CString project = parts.projectTitle;
    // The cut is at the first dot, so "plant.v2.prj" becomes "plant". A title that begins with a
    // dot becomes empty and leads to the current text below.
    if (const int dot = project.Find('.'); dot >= 0)
        project = project.Left(dot);
    if (project.IsEmpty())
        return parts.current;
    CString title;
    // For an unbound project versionText and bindingText are empty, so the same formats give
    // "plant - Program - page" without empty brackets.
    if (!parts.pageActive || parts.current.Find('[') >= 0)
        title.Format("%s%s - %s%s", project.GetString(), versionText.GetString(), parts.appText.GetString(),
                     bindingText.GetString());
    else
        title.Format("%s%s - %s%s - %s", project.GetString(), versionText.GetString(),
                     parts.appText.GetString(), bindingText.GetString(), parts.pageName.GetString());
    return title;
}
