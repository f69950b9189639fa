#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "apps/Translate.h"

// Conversions between the UTF-8 texts of the program logic and Qt's strings.
namespace apps::ui {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string S(const QString& text) { return text.toStdString(); }

// Translated texts of the main windows (default domain) and of a named domain
// ("dialogs" for the directory chooser, the selection dialog and the boxes).
inline QString Tr(std::string_view english) { return Q(Translate(english)); }
inline QString Tr(std::string_view domain, std::string_view english) {
  return Q(Translate(domain, english));
}

// Message texts mark line breaks with CR LF; Qt shows a plain LF.
inline QString DisplayLines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace apps::ui
