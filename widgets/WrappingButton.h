#pragma once

#include <QPushButton>

// A push button whose caption wraps onto a second line when it is wider than the button, as
// "Get Parameters" must in the narrow buttons of the main window. The caption itself is kept
// exactly as given (text(), accessible name); only its drawing wraps.
class WrappingButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
