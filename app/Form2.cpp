#include "Form2.h"

void Form2::showWindow()
{
}
