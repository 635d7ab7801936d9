/*
 * Checks a local picture by decoding it in memory and then writes the original bytes, not a
 * re-encoded image, so a source refused on the way leaves the target untouched.
 */
#include "platform/linux/LocalPicture.h"

#include "platform/FileAccess.h"
#include "platform/Log.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

namespace platform {
namespace {

// Cover art is a picture; anything larger is not one we load.
constexpr qint64 kMaxArtBytes = 64 * 1024 * 1024;

bool decodesAsPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The buffer carries no file name to go by, so the format is found from the bytes themselves.
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && !reader.read().isNull();
}

}  // namespace

bool copyLocalPicture(const QString& urlText, const QString& path)
{
    const QUrl url(urlText);
    if (!url.isLocalFile())
        return false;
    const FileRead read = readRegularFile(url.toLocalFile(), kMaxArtBytes);
    if (!read.ok() || read.bytes.isEmpty() || !decodesAsPicture(read.bytes))
        return false;
    QString error;
    if (writeFileAtomically(path, read.bytes, std::nullopt, &error))
        return true;
    // Only a failed write is logged; a refused source just returns false.
    logLine(QStringLiteral("could not write the artwork (") + error + QStringLiteral(")"));
    return false;
}

}  // namespace platform
