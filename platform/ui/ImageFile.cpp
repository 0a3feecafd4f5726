// PNG files of bitmaps and device contexts, written through CFile so that paths take the
// system's form like every other file.
#include "platform/ui/ImageFile.h"

#include "platform/base/File.h"
#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"

#include <QBuffer>
#include <QByteArray>

using namespace korvo::ui;

namespace
{
// Encodes a drawn image as PNG in memory, then writes the bytes to disk in one call. Both save
// functions find the QImage behind their object and hand it to WritePng, which refuses a null
// image or path. Encoding comes before the file is opened, so an image that cannot be encoded
// leaves an existing file at that path untouched.
BOOL WritePng(const QImage& image, LPCTSTR path)
{
    if (image.isNull() || !path)
        return FALSE;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return FALSE;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
        return FALSE;
    try
    {
        file.Write(bytes.constData(), static_cast<UINT>(bytes.size()));
        file.Close();
    }
    catch (const CFileException&)
    {
        return FALSE;
    }
    return TRUE;
}
} // namespace

BOOL SaveBitmapToPng(const CBitmap& bitmap, LPCTSTR path)
{
    auto data = FindGdiObjectAs<BitmapData>(bitmap.m_hObject);
    return data ? WritePng(data->image, path) : FALSE;
}

BOOL SaveDCToPng(const CDC& dc, LPCTSTR path)
{
    DeviceContext* device = dc.GetDeviceContext();
    if (!device)
        return FALSE;
    // Without an image of its own the context is saved through its selected bitmap; with neither,
    // the result is FALSE.
    QImage* image = device->Image();
    if (!image && device->state.bitmap)
        image = &device->state.bitmap->image;
    return image ? WritePng(*image, path) : FALSE;
}
