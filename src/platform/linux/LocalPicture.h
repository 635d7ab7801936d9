#pragma once

#include <QString>

namespace platform {

// Copies the picture at a file:// URL to `path`, atomically. Only a regular file that decodes
// as a picture is copied: a player may name any path. Pictures elsewhere are not fetched.
// Whether `path` now holds the picture.
bool copyLocalPicture(const QString& urlText, const QString& path);

}  // namespace platform
