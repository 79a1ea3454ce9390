#include "Form3.h"

void Form3::showWindow()
{
}
