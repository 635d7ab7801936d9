#pragma once

#include <QList>
#include <QString>
#include <cstddef>
#include <optional>

// The stored names of an enumeration whose cases are numbered from 0 in declared order:
// `raw[i]` is the name of case i.
template <class E, std::size_t N>
struct EnumNames {
    const char* const (&raw)[N];

    const QList<E>& all() const
    {
        static const QList<E> cases = [] {
            QList<E> list;
            for (std::size_t i = 0; i < N; ++i)
                list.append(static_cast<E>(i));
            return list;
        }();
        return cases;
    }

    QString rawValue(E value) const { return QString::fromLatin1(raw[static_cast<std::size_t>(value)]); }

    // The case whose name equals `text` exactly.
    std::optional<E> fromRawValue(const QString& text) const
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (text == QLatin1String(raw[i]))
                return static_cast<E>(i);
        }
        return std::nullopt;
    }
};
