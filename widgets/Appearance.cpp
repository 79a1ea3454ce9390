#include "Appearance.h"

#include <QLineEdit>

namespace {

QFont font(const QStringList &families, double pointSize, bool bold)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

QStringList arialMetricFaces()
{
    // Liberation Sans (fonts-liberation2), Arimo (fonts-croscore) and Nimbus Sans
    // (fonts-urw-base35): the package depends on one of them.
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
            QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")};
}

QFont sansFont(double pointSize, bool bold)
{
    // The layouts were made for a narrow face; the wide default sans-serif faces of Linux
    // desktops would clip the labels, so the Arial-like faces come first.
    return font(
        QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")} +
            arialMetricFaces(),
        pointSize, bold);
}

QFont arialFont(double pointSize, bool bold)
{
    return font(arialMetricFaces(), pointSize, bold);
}

void paintButtonFace(QLineEdit *box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    box->setPalette(palette);
    box->setFrame(false);
}
