#pragma once

#include <QImage>
#include <QString>
#include <optional>

// Whether an application or file icon gets a drop shadow: icons with almost no soft edges of
// their own do. Decisions are cached per key for the run. Main thread.
namespace IconFinish {

bool needsShadow(const QImage& image, const QString& key);
// The share of a 64 × 64 rendering whose alpha is soft (bytes 6 to 216); absent for no picture.
std::optional<double> softAlphaRatio(const QImage& image);

}  // namespace IconFinish
