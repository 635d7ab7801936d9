#pragma once

#include <QCollator>
#include <QList>
#include <algorithm>

// Sorts device records by name: ascending, localised, case-insensitive, and stable, so devices
// whose names compare equal keep the system's order.
template <class Device>
void sortByName(QList<Device>& devices)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(devices.begin(), devices.end(),
                     [&collator](const Device& a, const Device& b) { return collator.compare(a.name, b.name) < 0; });
}
