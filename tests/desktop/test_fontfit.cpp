// Every label's and button's text fits its box with the fonts the program gets on this machine:
// the windows are laid out for a face with Arial's metrics, which the package depends on.
#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include "app/Form1.h"
#include "app/Form2.h"
#include "app/frmSplash.h"
#include "ports/Form3.h"
#include "serial/Sio.h"
#include "unit/UnitPort.h"
#include "widgets/Appearance.h"
#include "widgets/WrappingButton.h"

namespace {

// The area a button's caption is drawn in, as the style lays it out.
QRect captionArea(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.features =
        button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Why a text does not fit a box with a font, or nothing when it fits.
QString misfit(const QString &text, const QFont &font, const QRect &box, bool wraps)
{
    const QFontMetrics metrics(font);
    const int flags = Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0);
    // A wrapping text is laid out within the box's width; a single line keeps its own width.
    const QRect bounds = wraps ? QRect(0, 0, box.width(), 10000) : QRect(0, 0, 10000, 10000);
    const QSize needed = metrics.boundingRect(bounds, flags, text).size();
    if (needed.width() <= box.width() && needed.height() <= box.height())
        return {};
    return QStringLiteral("\"%1\" needs %2 x %3 px in %4, has %5 x %6")
        .arg(text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(QFontInfo(font).family())
        .arg(box.width())
        .arg(box.height());
}

} // namespace

class FontFitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textsFit_data();
    void textsFit();
    void facesHaveArialMetrics_data();
    void facesHaveArialMetrics();

private:
    QList<QWidget *> windows() const
    {
        return {Form1::instance(), frmSplash::instance(), Form2::instance(), Form3::instance()};
    }

    UnitPort port;              // the program's port owner
    ConsoleVariables variables; // the main window's variables
};

void FontFitTest::initTestCase()
{
    // No port is needed to lay the windows out.
    qputenv("OMBREL_COM1", "/nonexistent/ombrel-font-fit");
    Form1::load({port, variables});
    Form1::instance()->show();
    Form2::showWindow({port, variables});
    Form3::showWindow(port);
    for (QWidget *window : windows())
        QVERIFY(window);
}

void FontFitTest::cleanupTestCase()
{
    for (QWidget *window : windows())
        if (window)
            window->close();
    port.closeAllPorts();
}

void FontFitTest::textsFit_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : {"Form1", "frmSplash", "Form2", "Form3"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void FontFitTest::textsFit()
{
    QFETCH(QString, window);
    QWidget *top = nullptr;
    for (QWidget *candidate : windows())
        if (candidate->objectName() == window)
            top = candidate;
    QVERIFY(top);

    QStringList misfits;
    int measured = 0;
    for (const QLabel *label : top->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const QString why =
            misfit(label->text(), label->font(), label->contentsRect(), label->wordWrap());
        if (!why.isEmpty())
            misfits << label->objectName() + QStringLiteral(": ") + why;
        ++measured;
    }
    for (const QPushButton *button : top->findChildren<QPushButton *>()) {
        // A wrapping button draws its caption on up to two lines, its blanks run together.
        const bool wraps = qobject_cast<const WrappingButton *>(button) != nullptr;
        const QString text = wraps ? button->text().simplified() : button->text();
        const QString why = misfit(text, button->font(), captionArea(button), wraps);
        if (!why.isEmpty())
            misfits << button->objectName() + QStringLiteral(": ") + why;
        ++measured;
    }
    // The re-lock check box is only as wide as its mark: its caption is meant not to show.
    QVERIFY(measured > 0);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
}

void FontFitTest::facesHaveArialMetrics_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("default 8.25") << sansFont(DefaultPointSize);
    QTest::newRow("status 9.75") << sansFont(9.75);
    QTest::newRow("heading 18 bold") << sansFont(18, true);
    QTest::newRow("splash 27.75 bold") << arialFont(27.75, true);
}

void FontFitTest::facesHaveArialMetrics()
{
    QFETCH(QFont, font);
    // The face the program gets is one it asked for by name, not a fallback with wider letters.
    const QString family = QFontInfo(font).family();
    const QStringList asked =
        QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")} +
        arialMetricFaces();
    QVERIFY2(asked.contains(family), qPrintable(family));
}

QTEST_MAIN(FontFitTest)
#include "test_fontfit.moc"
