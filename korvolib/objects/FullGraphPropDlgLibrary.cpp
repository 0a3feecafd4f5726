// The trend graph's property dialog in the library manager: the span's day hint shows "d-" and
// the time picture, as the library's graphs are set up for any installation's language.
#include "korvo/objects/FullGraphPropDlg.h"

#include "korvo/util/LocaleFormats.h"
#include "lang/ids/Objects.h"

BOOL CFullGraphPropDlg::OnInitDialog()
{
    SetDlgItemText(IDC_TG_SPAN_DAYS_HINT, "d-" + GetTimePicture(TRUE, TRUE));
    SetDlgItemText(IDC_TG_SPAN_DASH_HINT, "-");
    SetDlgItemText(IDC_TG_SPAN_TIME_HINT, GetTimePicture(TRUE, TRUE));
    return CProperDlg::OnInitDialog();
}
