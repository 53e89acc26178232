#pragma once
// Text helpers the data-list grid's files share.
#include <QString>

#include <cmath>
#include <cstdint>
#include <string>

namespace e3::dl_grid {

// The nearest integer, halves to even.
inline int32_t RoundEven(double value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

inline QString ToQ(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Cell texts carry CR LF line breaks; Qt breaks at LF.
inline QString CellQText(const std::string& text)
{
    QString s = ToQ(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

} // namespace e3::dl_grid
