// JPEG pictures for the About window, decoded with libjpeg. Broken, truncated or oversized
// input, and progressive pictures with an inconsistent or overlong scan sequence, give a null
// image; it never ends the program.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>

namespace brenik {

// Largest picture accepted, per side and in total; larger ones are refused before decoding.
inline constexpr unsigned kMaxJpegSide = 4096;
inline constexpr unsigned long kMaxJpegPixels = 4096UL * 4096UL;
// Most scans of a progressive picture decoded (a natural progression has a dozen or so; a
// picture with more is refused, as libjpeg-turbo's own tools do past a few hundred).
inline constexpr int kMaxJpegScans = 500;
// Largest file read.
inline constexpr qint64 kMaxJpegFileBytes = 32LL * 1024 * 1024;

QImage DecodeJpeg(const unsigned char* data, std::size_t size);
// The picture's size from its header alone (no decoding); empty when the header is broken or
// the picture would be refused by DecodeJpeg for its size.
QSize JpegSize(const unsigned char* data, std::size_t size);
// Null when the file is missing, unreadable, too large or does not decode.
QImage LoadJpegFile(const QString& path);
// The bytes of a JPEG file, empty when it cannot be read or is larger than kMaxJpegFileBytes.
QByteArray ReadJpegFile(const QString& path);

}  // namespace brenik
