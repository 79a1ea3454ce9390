#include "SingleWindow.h"

#include <QIcon>

#include "Appearance.h"

void setUpWindow(QWidget *window, const QString &name, const QString &caption)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setWindowIcon(QIcon(QStringLiteral(":/ombrel/ombrel.svg")));
    window->setFont(sansFont(DefaultPointSize));
}

void bringForward(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
