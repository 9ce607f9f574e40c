// JPEG pictures for the About window as Qt images: the window layer's decoder and picture
// rules (window/picture.h) with QImage results. Broken, truncated or oversized input gives a
// null image; it never ends the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>

#include "window/picture.h"

namespace brenik::ui {

inline constexpr unsigned kMaxJpegSide = kMaxPictureSide;
inline constexpr unsigned long kMaxJpegPixels = kMaxPicturePixels;
inline constexpr int kMaxJpegScans = kMaxPictureScans;
inline constexpr qint64 kMaxJpegFileBytes = static_cast<qint64>(kMaxPictureFileBytes);

QImage DecodeJpeg(const unsigned char* data, std::size_t size);
// The picture's size from its header alone (no decoding); empty when the header is broken or
// the picture would be refused by DecodeJpeg for its size.
QSize JpegSize(const unsigned char* data, std::size_t size);
// Null when the file is missing, unreadable, too large or does not decode.
QImage LoadJpegFile(const QString& path);
// The bytes of a JPEG file, empty when it cannot be read or is larger than kMaxJpegFileBytes.
QByteArray ReadJpegFile(const QString& path);

}  // namespace brenik::ui
