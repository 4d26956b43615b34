#pragma once

class QWidget;

// Places `form` centred over `over`, kept inside the work area of the monitor `over` is on, shrinking the form to
// that work area first. Without `over`, the form is centred over its parent window.
void CenterForm(QWidget *over, QWidget *form);
