#pragma once

#include <QString>

namespace platform {

// Removes spaces and tabs (Unicode space separators and the tab) from both ends: the one
// trim of the deck's texts, also of what the platform's tools print.
inline QString trimSpacesAndTabs(const QString& text)
{
    const auto spaceOrTab = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && spaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && spaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace platform
