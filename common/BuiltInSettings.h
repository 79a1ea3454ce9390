#pragma once

#include <QString>

// Built-in settings of the program. Nothing here is read from the user's machine.
namespace BuiltInSettings {

inline const QString SupportSiteHost = QStringLiteral("www.quorvale.example");
inline const QString SupportSiteHome = QStringLiteral("https://www.quorvale.example/");
inline const QString SupportSearchPage = QStringLiteral("https://www.quorvale.example/search.htm");
inline const QString ExperiencesPage =
    QStringLiteral("https://www.quorvale.example/experiences.htm");
// The short notice of the splash and the About window. The splash's box is 81 pixels wide: a
// year would not fit in it with Arial's metrics.
inline const QString CopyrightNotice = QStringLiteral("\u00a9 Quorvale");
inline const QString ProgramName = QStringLiteral("ombrel");

} // namespace BuiltInSettings
