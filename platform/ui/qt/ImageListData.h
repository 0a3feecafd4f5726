// Inside the user-interface layer: the images of an image list as the controls show them.
// Only the user-interface layer includes this header.
#pragma once

#include "platform/ui/CommCtrl.h"

#include <QPixmap>

namespace korvo::ui
{
// One image with its transparent pixels clear; a null pixmap for an unknown list or index.
QPixmap ImageListPixmap(HIMAGELIST list, int index);
// The size of the list's images; an empty size for an unknown list.
QSize ImageListIconSize(HIMAGELIST list);
} // namespace korvo::ui
