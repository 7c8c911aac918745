#pragma once

#include <QIcon>
#include <QString>

// The window icon, made from the large icon image in the resources.
namespace WindowIcon {

// Largest side of the sizes handed to the window system.
constexpr int LargestSide = 256;

// An icon holding the image at path scaled to a few usual sizes (at most
// LargestSide pixels a side). The image itself is far too large to go to the
// window system as it is: an X server refuses a window icon of that size and
// drops the connection. A missing image gives a null icon.
QIcon load(const QString& path);

} // namespace WindowIcon
