#pragma once

#include <QString>
#include <QUrl>

// Which addresses the help window opens. It shows the user's guide, installed with the program,
// and the support site's pages; nothing else.
enum class AddressKind
{
    Guide,   // a file inside the guide's folder
    Blank,   // the empty page, about:blank
    Web,     // an http or https address
    Refused, // anything else: other files, the engine's own pages (chrome:, view-source:),
             // scripts (javascript:), data: and every other scheme
};

AddressKind addressKind(const QUrl &address, const QString &guideFolder);

// The folder that holds the user's guide, as an absolute path without a trailing separator.
QString guideFolder();
