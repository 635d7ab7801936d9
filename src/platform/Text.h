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

// A text from the user's data (a calendar's title, a tile's label, a page's or a device's
// name) as the text of a menu item: a lone "&" there would mark a mnemonic and vanish.
inline QString menuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace platform
